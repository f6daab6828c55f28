#pragma once
// Small NODE trees for the browser tests, built in chain order.
#include <cstdint>
#include <string>

#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"

class TreeOwner {
 public:
  TreeOwner() : root_(NewNode()) {
    SetNodeName(*root_, u".");
    root_->flags = NODE_LIVE | NODE_FOLDER;
  }
  ~TreeOwner() { FreeTree(root_); }
  TreeOwner(const TreeOwner&) = delete;
  TreeOwner& operator=(const TreeOwner&) = delete;

  NODE* Root() const { return root_; }
  NODE* Folder(NODE* parent, const std::string& name, std::uint8_t flags = NODE_FOLDER) {
    return Append(parent, name, flags | NODE_FOLDER, 0);
  }
  NODE* File(NODE* parent, const std::string& name, std::uint64_t size = 1, std::uint8_t flags = 0) {
    return Append(parent, name, flags & ~NODE_FOLDER, size);
  }

 private:
  // Appends at the tail, so chain order is the order of the calls.
  NODE* Append(NODE* parent, const std::string& name, std::uint8_t flags, std::uint64_t size) {
    NODE* node = NewNode();
    SetNodeName(*node, Utf8ToUtf16(name));
    node->flags = flags;
    node->size = size;
    node->parent = parent;
    NODE** tail = &parent->child;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = node;
    return node;
  }

  NODE* root_;
};

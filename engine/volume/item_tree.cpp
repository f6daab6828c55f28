#include "engine/volume/item_tree.h"

#include <vector>

NODE* NewNode() { return new NODE(); }

void SetNodeName(NODE& node, std::u16string_view name) {
  node.name.assign(name.substr(0, MAX_NAME_LENGTH));
}

void FreeNode(NODE* node) {
  LOCATION* location = node->locations;
  while (location != nullptr) {
    LOCATION* next = location->next;
    delete location;
    location = next;
  }
  delete node;
}

void AddLocation(NODE* node, std::uint64_t firstSector, std::uint16_t attributeOffset) {
  auto* entry = new LOCATION{firstSector, nullptr, attributeOffset};
  LOCATION** tail = &node->locations;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
}

std::size_t LocationCount(const NODE& node) {
  std::size_t count = 0;
  for (const LOCATION* l = node.locations; l != nullptr; l = l->next) ++count;
  return count;
}

NODE* CreateRootAndLost(std::uint32_t rootId) {
  NODE* root = NewNode();
  root->name = u".";
  root->flags = NODE_LIVE | NODE_FOLDER;
  root->id = rootId;
  root->parentId = rootId;
  NODE* lost = NewNode();
  lost->name = u"Lost";
  lost->flags = NODE_FOLDER;
  lost->id = LOST_ID;
  lost->parentId = rootId;
  LinkChild(root, lost);
  return root;
}

NODE* FindLost(NODE* root) {
  NODE* last = root ? root->child : nullptr;
  while (last != nullptr && last->next != nullptr) last = last->next;
  return last;
}

void LinkChild(NODE* folder, NODE* child) {
  child->parent = folder;
  child->next = folder->child;
  folder->child = child;
}

void UnlinkNode(NODE* node) {
  NODE* parent = node->parent;
  if (parent == nullptr) return;
  for (NODE** link = &parent->child; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      break;
    }
  }
  node->next = nullptr;
  node->parent = nullptr;
}

bool IsSelfOrAncestor(const NODE* candidate, const NODE* node) {
  for (const NODE* n = node; n != nullptr; n = n->parent) {
    if (n == candidate) return true;
  }
  return false;
}

namespace {

// Everything inside a deleted folder counts as deleted.
void MarkChildrenDeleted(NODE* folder) {
  if (folder->flags != NODE_FOLDER) return;
  for (NODE* c = folder->child; c != nullptr; c = c->next) {
    c->flags = c->IsFolder() ? NODE_FOLDER : 0;
  }
}

struct PruneFrame {
  NODE* folder;
  NODE** cursor;  // the link that holds the child looked at next
};

}  // namespace

void PruneTree(NODE* folder) {
  MarkChildrenDeleted(folder);
  std::vector<PruneFrame> stack{{folder, &folder->child}};
  while (!stack.empty()) {
    PruneFrame& frame = stack.back();
    NODE* child = *frame.cursor;
    if (child == nullptr) {
      NODE* done = frame.folder;
      stack.pop_back();
      if (stack.empty()) break;
      NODE** link = stack.back().cursor;  // still points at done
      if (done->child == nullptr) {
        *link = done->next;
        FreeNode(done);
      } else {
        stack.back().cursor = &done->next;
      }
      continue;
    }
    if (child->IsFolder()) {
      MarkChildrenDeleted(child);
      stack.push_back({child, &child->child});
    } else if (child->IsLive()) {
      *frame.cursor = child->next;
      FreeNode(child);
    } else {
      frame.cursor = &child->next;
    }
  }
}

int FreeSubtree(NODE* folder) {
  std::vector<NODE*> pending;
  for (NODE* c = folder->child; c != nullptr; c = c->next) pending.push_back(c);
  folder->child = nullptr;
  while (!pending.empty()) {
    NODE* node = pending.back();
    pending.pop_back();
    for (NODE* c = node->child; c != nullptr; c = c->next) pending.push_back(c);
    FreeNode(node);
  }
  return 1;
}

void FreeTree(NODE* root) {
  if (root == nullptr) return;
  FreeSubtree(root);
  FreeNode(root);
}

CHECKEDTOTALS CountChecked(const NODE* root) {
  CHECKEDTOTALS totals;
  std::vector<const NODE*> pending;
  if (root != nullptr) pending.push_back(root->child);
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    for (; node != nullptr; node = node->next) {
      if (node->checked != 0) {
        totals.items += 1;
        if (!node->IsFolder()) totals.fileBytes += node->size;
      }
      if (node->child != nullptr) pending.push_back(node->child);
    }
  }
  return totals;
}

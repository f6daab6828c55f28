/*
 * Walks a node tree in pre-order with an explicit stack and renders it as JSON items or as text
 * lines, each output ending with totals from CountTree. WalkTree builds every item's path twice:
 * the exact UTF-8 path for JSON and a terminal-escaped one for text. Dates come from DosDateText
 * (packed MS-DOS dates) and FileTimeIsoText. Unread byte counts come from a function the caller
 * passes, KnownUnreadBytes by default.
 */
#include "cli/tree_output.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "cli/terminal_text.h"
#include "engine/scan/file_time.h"
#include "engine/scan/item_copy.h"
#include "engine/scan/item_stream.h"
#include "engine/volume/wide_text.h"

namespace {

struct Visit {
  const NODE* node;
  std::string path;  // exact, for JSON
  std::string shown;  // each name escaped for the terminal, so a "/" inside one is told from the separator
};

// Calls visit for every node below root in pre-order with its path from the
// root ("." joined with "/"); iterative, so no tree is too deep to print.
void WalkTree(const NODE* root, const std::function<void(const Visit&)>& visit) {
  std::vector<Visit> pending;
  auto pushChildren = [&pending](const NODE* folder, const std::string& path, const std::string& shown) {
    std::vector<const NODE*> children;
    for (const NODE* c = folder->child; c != nullptr; c = c->next) children.push_back(c);
    // Children are pushed last first, so the stack pops the first child of the chain first and
    // siblings come out in chain order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const std::string name = Utf16ToUtf8((*it)->name);
      pending.push_back({*it, path + "/" + name, shown + "/" + TerminalName(name)});
    }
  };
  pushChildren(root, ".", ".");
  while (!pending.empty()) {
    // The visit is moved out before pop_back, because its path and node are still needed to push
    // its children.
    Visit current = std::move(pending.back());
    pending.pop_back();
    visit(current);
    pushChildren(current.node, current.path, current.shown);
  }
}

// A date of 0 gives empty text and is written as JSON null rather than an empty string.
void WriteDate(JsonWriter& json, std::uint16_t date) {
  std::string text = DosDateText(date);
  if (text.empty()) {
    json.Null();
  } else {
    json.String(text);
  }
}

void WriteItem(JsonWriter& json, const Visit& visit, std::uint64_t unreadBytes, bool dataRead) {
  const NODE& n = *visit.node;
  json.BeginObject();
  json.Key("path");
  json.String(visit.path);
  json.Key("name");
  json.String(Utf16ToUtf8(n.name));
  json.Key("size");
  json.Number(n.size);
  json.Key("folder");
  json.Bool(n.IsFolder());
  json.Key("deleted");
  json.Bool(!n.IsLive());
  json.Key("flags");
  json.Number(n.flags);
  json.Key("id");
  json.Number(n.id);
  json.Key("parentId");
  json.Number(n.parentId);
  json.Key("creationDate");
  WriteDate(json, n.creationDate);
  json.Key("accessDate");
  WriteDate(json, n.accessDate);
  json.Key("modified");
  // An empty ISO text from FileTimeIsoText becomes null, the same rule as for the DOS dates.
  if (const std::string modified = FileTimeIsoText(n.modified); modified.empty()) {
    json.Null();
  } else {
    json.String(modified);
  }
  json.Key("carvedOrigin");
  json.Number(n.carvedOrigin);
  json.Key("unreadBytes");
  json.Number(unreadBytes);
  json.Key("locations");
  json.BeginArray();
  for (const LOCATION* l = n.locations; l != nullptr; l = l->next) {
    json.BeginObject();
    json.Key("firstSector");
    json.Number(l->firstSector);
    json.Key("attributeOffset");
    json.Number(l->attributeOffset);
    json.EndObject();
  }
  json.EndArray();
  // The data-read description is asked for only for items marked for saving (checked != 0). An
  // empty description leaves the "dataRead" key out entirely.
  const std::string read = dataRead && n.checked != 0 ? DescribeItemRead(n) : std::string();
  if (!read.empty()) {
    json.Key("dataRead");
    json.String(read);
  }
  json.EndObject();
}

}  // namespace

std::string DosDateText(std::uint16_t dosDate) {
  if (dosDate == 0) return {};
  char text[16];
  // The year is 1980 plus bits 9..15, the month is bits 5..8 and the day is bits 0..4. A
  // four-digit year keeps the text within the 16-byte buffer.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980u + (dosDate >> 9), (dosDate >> 5) & 0x0Fu, dosDate & 0x1Fu);
  return text;
}

TreeTotals CountTree(const NODE* root) {
  TreeTotals totals;
  if (root == nullptr) return totals;
  // WalkTree starts at root's children, which is why root itself is never counted.
  WalkTree(root, [&totals](const Visit& v) {
    if (v.node->IsFolder()) {
      ++totals.folders;
    } else {
      ++totals.files;
      totals.bytes += v.node->size;
    }
  });
  return totals;
}

std::uint64_t KnownUnreadBytes(const NODE& node) {
  return node.volume != nullptr ? KnownUnreadBytesOf(*node.volume, node) : 0;
}

void WriteTreeJson(JsonWriter& json, const NODE* root, const UnreadBytesFn& unread, bool dataRead) {
  std::uint64_t unreadTotal = 0;
  json.Key("items");
  json.BeginArray();
  if (root != nullptr) {
    WalkTree(root, [&](const Visit& v) {
      // The unread count is summed over every item visited, folders included, and becomes
      // totals.unreadBytes.
      const std::uint64_t bytes = unread(*v.node);
      unreadTotal += bytes;
      WriteItem(json, v, bytes, dataRead);
    });
  }
  json.EndArray();
  // The totals come from a second walk of the tree, separate from the items loop.
  TreeTotals totals = CountTree(root);
  json.Key("totals");
  json.BeginObject();
  json.Key("files");
  json.Number(totals.files);
  json.Key("folders");
  json.Number(totals.folders);
  json.Key("bytes");
  json.Number(totals.bytes);
  json.Key("unreadBytes");
  json.Number(unreadTotal);
  json.EndObject();
}

std::string TreeText(const NODE* root) {
  std::string text;
  if (root != nullptr) {
    WalkTree(root, [&text](const Visit& v) {
      char columns[64];
      // Kind is padded to 6 columns, state to 7, and size is right-aligned in 14, so paths line
      // up. The widest line fits in the 64-byte buffer.
      std::snprintf(columns, sizeof columns, "%-6s %-7s %14llu  ", v.node->IsFolder() ? "folder" : "file",
                    v.node->IsLive() ? "live" : "deleted", static_cast<unsigned long long>(v.node->size));
      text += columns + v.shown + "\n";
    });
  }
  TreeTotals totals = CountTree(root);
  text += std::to_string(totals.files) + " files, " + std::to_string(totals.folders) + " folders, " +
          std::to_string(totals.bytes) + " bytes\n";
  return text;
}

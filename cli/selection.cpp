#include "cli/selection.h"

#include "cli/glob_match.h"
#include "engine/volume/wide_text.h"

namespace {

struct Visit {
  NODE* node;
  std::string path;
  bool inSelectedFolder;
};

bool Matches(const std::string& path, const std::vector<std::string>& globs) {
  for (const std::string& glob : globs) {
    if (GlobMatches(glob, path)) return true;
    if (path.size() > 2 && GlobMatches(glob, std::string_view(path).substr(2))) return true;
  }
  return false;
}

void CheckWithAncestors(NODE* node, std::uint64_t& count) {
  for (NODE* n = node; n != nullptr && n->parent != nullptr && n->checked == 0; n = n->parent) {
    n->checked = 1;
    count += 1;
  }
}

}  // namespace

std::uint64_t MarkSelection(NODE* root, const std::vector<std::string>& globs) {
  std::uint64_t count = 0;
  if (root == nullptr) return 0;
  std::vector<Visit> pending;
  for (NODE* c = root->child; c != nullptr; c = c->next) pending.push_back({c, "./" + Utf16ToUtf8(c->name), false});
  while (!pending.empty()) {
    Visit visit = std::move(pending.back());
    pending.pop_back();
    bool selected = globs.empty() || visit.inSelectedFolder || Matches(visit.path, globs);
    if (selected) CheckWithAncestors(visit.node, count);
    for (NODE* c = visit.node->child; c != nullptr; c = c->next) {
      pending.push_back({c, visit.path + "/" + Utf16ToUtf8(c->name), selected});
    }
  }
  return count;
}

/*
 * Checks --select globs before use and marks the items of a scanned tree that they choose.
 * MarkSelection walks the tree depth first with an explicit stack, building each item's path as
 * "./a/b" from its UTF-16 name. It selects an item when no glob is given, when a folder above it
 * was selected, or when a glob matches its path with or without the leading "./". A selected item
 * and its unchecked ancestors below the root get checked set to 1, and the number of nodes newly
 * checked is returned.
 */
#include "cli/selection.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/glob_match.h"
#include "cli/options.h"
#include "engine/volume/wide_text.h"

namespace {

// inSelectedFolder carries a folder's selection down, so everything beneath a selected folder is
// selected without being matched.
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
  // Stops at the root, which has no parent and is never checked, and at the first node already
  // checked, so a node is counted only once.
  for (NODE* n = node; n != nullptr && n->parent != nullptr && n->checked == 0; n = n->parent) {
    n->checked = 1;
    count += 1;
  }
}

// The class names allowed in "[:name:]"; any other name is refused instead of being taken as a set
// of characters.
constexpr std::array<std::string_view, 12> kCharacterClasses = {
    "alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print", "punct", "space", "upper", "xdigit"};

// Where the set of characters opened by the "[" at glob[open] ends (its "]"),
// or why it does not.
std::size_t SetEnd(std::string_view glob, std::size_t open, std::string& problem) {
  std::size_t at = open + 1;
  if (at < glob.size() && (glob[at] == '!' || glob[at] == '^')) ++at;
  // So "[]a]" and "[!]]" each hold ']' as a character and close at the second ']'.
  if (at < glob.size() && glob[at] == ']') ++at;  // a "]" first in the set is one of its characters
  while (at < glob.size() && glob[at] != ']') {
    // A close position is looked for only after "[:", "[." or "[=", and it is the matching ":]",
    // ".]" or "=]" further on.
    const char kind = at + 1 < glob.size() ? glob[at + 1] : '\0';
    const std::size_t close = glob[at] == '[' && (kind == ':' || kind == '.' || kind == '=')
                                  ? glob.find(std::string{kind, ']'}, at + 2)
                                  : std::string_view::npos;
    if (glob[at] == '\\') {
      // An escaped character is skipped, so "\]" does not close the set; an escape at the very end
      // runs past it and the set is reported as not closed.
      at += 2;
    } else if (close != std::string_view::npos) {  // "[:class:]", "[.symbol.]" or "[=equivalent=]"
      const std::string_view name = glob.substr(at + 2, close - at - 2);
      if (kind == ':' && std::find(kCharacterClasses.begin(), kCharacterClasses.end(), name) == kCharacterClasses.end()) {
        problem = "names no character class: [:" + std::string(name) + ":]";
        return std::string_view::npos;
      }
      // Resumes after the closing ":]" of the class, so its ']' does not end the set.
      at = close + 2;
    } else {
      ++at;
    }
  }
  // Returns the position of the ']' itself; GlobProblem's ++at then resumes after it.
  if (at < glob.size()) return at;
  problem = "has a '[' whose set of characters is not closed with ']' (write '\\[' for the character itself)";
  return std::string_view::npos;
}

// Why glob cannot be matched as it was meant; "" when it can.
std::string GlobProblem(std::string_view glob) {
  // An empty glob is refused.
  if (glob.empty()) return "is empty; give a pattern such as '*.jpg'";
  std::string problem;
  for (std::size_t at = 0; at < glob.size(); ++at) {
    if (glob[at] == '\\') {
      if (at + 1 == glob.size()) return "ends in a lone '\\' (write '\\\\' for the character itself)";
      ++at;
    } else if (glob[at] == '[') {
      at = SetEnd(glob, at, problem);
      if (at == std::string_view::npos) return problem;
    }
  }
  return {};
}

}  // namespace

void CheckGlobs(const std::vector<std::string>& globs) {
  for (const std::string& glob : globs) {
    // The first glob with a problem throws, and the message quotes that glob.
    if (std::string problem = GlobProblem(glob); !problem.empty()) throw UsageError("--select '" + glob + "' " + problem);
  }
}

std::uint64_t MarkSelection(NODE* root, const std::vector<std::string>& globs) {
  std::uint64_t count = 0;
  // With no tree, nothing is marked.
  if (root == nullptr) return 0;
  std::vector<Visit> pending;
  // The root itself gets no path and is never matched; its children start as "./name".
  for (NODE* c = root->child; c != nullptr; c = c->next) pending.push_back({c, "./" + Utf16ToUtf8(c->name), false});
  while (!pending.empty()) {
    Visit visit = std::move(pending.back());
    pending.pop_back();
    // With no globs, every item is selected.
    bool selected = globs.empty() || visit.inSelectedFolder || Matches(visit.path, globs);
    if (selected) CheckWithAncestors(visit.node, count);
    for (NODE* c = visit.node->child; c != nullptr; c = c->next) {
      pending.push_back({c, visit.path + "/" + Utf16ToUtf8(c->name), selected});
    }
  }
  return count;
}

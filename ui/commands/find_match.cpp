#include "ui/commands/find_match.h"

bool MatchName(std::u16string_view pattern, std::u16string_view name, char16_t fold) {
  constexpr std::size_t kNoStar = std::u16string_view::npos;
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t afterStar = kNoStar;  // pattern position after the last "*" seen
  std::size_t starMatchEnd = 0;     // name position where that "*"'s run ends
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char16_t wanted = pattern[p] | fold;
      if (wanted == u'*') {
        afterStar = ++p;
        starMatchEnd = n;
        continue;
      }
      if (wanted == u'?' || wanted == (name[n] | fold)) {
        ++p;
        ++n;
        continue;
      }
    }
    // A mismatch, or pattern used up with name left: let the last "*" take
    // one more character, if there was one.
    if (afterStar == kNoStar) return false;
    p = afterStar;
    n = ++starMatchEnd;
  }
  while (p < pattern.size() && (pattern[p] | fold) == u'*') ++p;
  return p == pattern.size();
}

void FINDSTATE::Reset() {
  cursor = nullptr;
  cursorValid = false;
  foundNodes.clear();
  foundSet.clear();
}

bool MeetsCriteria(const FINDCRITERIA& criteria, const NODE& node) {
  const char16_t fold = criteria.matchCase ? 0 : MATCH_CASE_FOLD;
  if (!MatchName(criteria.pattern, node.name, fold)) return false;
  if (!criteria.sizeEnabled) return true;
  return criteria.relation == SizeRelation::AtMost ? node.size <= criteria.sizeLimit : node.size >= criteria.sizeLimit;
}

int FindInTree(FINDSTATE& state, const NODE* first, const std::function<void(const NODE&)>& report) {
  std::vector<const NODE*> parents;  // the folders whose next siblings are still to walk
  const NODE* node = first;
  while (node != nullptr || !parents.empty()) {
    if (node == nullptr) {
      node = parents.back()->next;
      parents.pop_back();
      continue;
    }
    if (state.foundSet.count(node) == 0 && MeetsCriteria(state.criteria, *node)) {
      state.cursor = node;
      state.cursorValid = true;
      state.foundNodes.push_back(node);
      state.foundSet.insert(node);
      report(*node);
      return 1;
    }
    if (node->child != nullptr) {
      parents.push_back(node);
      node = node->child;
    } else {
      node = node->next;
    }
  }
  state.cursor = nullptr;
  return 0;
}

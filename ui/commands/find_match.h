#pragma once
// Searching the recovered-item tree by name pattern and size. No Qt here, so
// the matcher and the walk are tested on their own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/volume/node.h"

inline constexpr char16_t MATCH_CASE_FOLD = 0x20;

// Whether name matches pattern as a whole: "*" stands for any run of
// characters, "?" for one. Characters are compared after OR-ing them with
// fold (0x20 ignores letter case, 0 compares exactly).
bool MatchName(std::u16string_view pattern, std::u16string_view name, char16_t fold);

enum class SizeRelation { AtMost, AtLeast };

struct FINDCRITERIA {
  std::u16string pattern;
  bool matchCase = false;
  bool sizeEnabled = false;
  SizeRelation relation = SizeRelation::AtMost;
  std::uint64_t sizeLimit = 0;
};

// The find state of one window: the criteria of the last Find, the item
// reported last, and every item reported since that Find.
struct FINDSTATE {
  FINDCRITERIA criteria;
  const NODE* cursor = nullptr;
  bool cursorValid = false;  // false: none (before the first Find, after a failed search, after Esc)
  std::vector<const NODE*> foundNodes;
  std::unordered_set<const NODE*> foundSet;

  void Reset();
};

bool MeetsCriteria(const FINDCRITERIA& criteria, const NODE& node);

// Walks the chain that starts with first and everything below it in
// pre-order; the first item that meets the criteria and has not been reported
// since the last Find is recorded as the cursor and handed to report. Returns
// 1 for a hit, 0 when there is none. The walk keeps its own stack, so a deep
// tree cannot exhaust the thread's stack.
int FindInTree(FINDSTATE& state, const NODE* first, const std::function<void(const NODE&)>& report);

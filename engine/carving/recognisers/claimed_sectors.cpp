/*
 * Gives each thread the search scope its recognisers share. SearchBinding installs its own scope
 * for a volume and restores the previous one when destroyed, so bindings nest; a thread with no
 * binding gets an empty scope.
 */
#include "engine/carving/recognisers/claimed_sectors.h"

namespace {

thread_local SEARCHSCOPE* current = nullptr;

}  // namespace

SEARCHSCOPE& CurrentSearch() {
  thread_local SEARCHSCOPE none;
  return current != nullptr ? *current : none;
}

CLAIMEDSECTORS& ClaimedSectors() { return CurrentSearch().claimed; }

void ClearClaimedSectors() {
  ClaimedSectors().mp3.clear();
  ClaimedSectors().mpeg.clear();
}

SearchBinding::SearchBinding(const Volume& volume) : previous_(current) {
  scope_.volume = &volume;
  current = &scope_;
}

SearchBinding::~SearchBinding() { current = previous_; }

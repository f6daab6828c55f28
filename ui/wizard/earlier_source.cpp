/*
 * Moves the open source out of the session while earlier results are on screen and puts it back
 * later. Both directions reset the session's intactJudge.
 */
#include "ui/wizard/earlier_source.h"

#include <utility>

#include "engine/session/session.h"

std::shared_ptr<EarlierSource> TakeEarlierSource() {
  // With no result tree there is nothing to keep, so the session's source stays where it is and
  // nothing is returned.
  if (session.itemRoot == nullptr) return nullptr;
  auto earlier = std::make_shared<EarlierSource>();
  earlier->device = std::exchange(session.device, SourceView());
  earlier->volume = std::move(session.volume);
  earlier->sourceName = session.sourceName;
  session.intactJudge.reset();
  return earlier;
}

void RestoreEarlierSource(EarlierSource& earlier) {
  session.intactJudge.reset();
  session.device = std::move(earlier.device);
  session.volume = std::move(earlier.volume);
  session.sourceName = earlier.sourceName;
}

#pragma once
// The wizard opens a new source (to copy it, or to check it opens before a new
// scan) while results of an earlier scan are still on screen, and saving them
// reads from their source: they must find it there again when the imaging
// ends, or when the new scan does not happen after all.
#include <memory>
#include <string>

#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"

struct EarlierSource {
  SourceView device;
  std::shared_ptr<Volume> volume;
  std::u16string sourceName;
};

// Takes the open source (if any) and its volume out of the session when
// there are results on screen; nothing otherwise.
std::shared_ptr<EarlierSource> TakeEarlierSource();
// Closes whatever source is open now and gives the earlier one back.
void RestoreEarlierSource(EarlierSource& earlier);

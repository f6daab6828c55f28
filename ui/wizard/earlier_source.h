#pragma once
// Create Image opens the volume it copies as the session's source. Results of
// an earlier scan may still be on screen, and saving them reads from the
// source: they must find their own source there again when the imaging ends.
#include <memory>
#include <string>

#include "engine/volume/source_view.h"
#include "engine/volume/volume.h"

struct EarlierSource {
  SourceView device;
  std::shared_ptr<Volume> volume;
  std::u16string sourceName;
};

// Takes the open source and its volume out of the session when there are
// results that read from it; nothing otherwise.
std::shared_ptr<EarlierSource> TakeEarlierSource();
// Closes whatever source is open now and gives the earlier one back.
void RestoreEarlierSource(EarlierSource& earlier);

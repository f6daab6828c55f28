#pragma once
// The wizard opens a new source (to copy it, or to check it opens before a new
// scan) while results of an earlier scan are still on screen, and saving them
// reads from their source: they must find it there again when the imaging
// ends, or when the new scan does not happen after all.
#include <memory>
#include <string>
#include <vector>

#include "engine/volume/volume_info.h"
#include "platform/source_device.h"

struct RUN;

struct EarlierSource {
  std::unique_ptr<platform::SourceDevice> source;
  std::u16string sourceName;
  VOLUMEINFO volumeInfo{};
  RUN* mftRunList = nullptr;
  std::vector<std::uint32_t> clusterChain;
  ~EarlierSource();
};

// Takes the open source (if any) and its volume layout out of the engine when
// there are results on screen; nothing otherwise.
std::shared_ptr<EarlierSource> TakeEarlierSource();
// Closes whatever source is open now and gives the earlier one back.
void RestoreEarlierSource(EarlierSource& earlier);

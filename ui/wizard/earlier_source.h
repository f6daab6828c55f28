#pragma once
// Create Image opens the volume it copies as the engine's source. Results of
// an earlier scan may still be on screen, and saving them reads from the
// source: they must find their own source there again when the imaging ends.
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

// Takes the open source and its volume layout out of the engine when there
// are results that read from it; nothing otherwise.
std::shared_ptr<EarlierSource> TakeEarlierSource();
// Closes whatever source is open now and gives the earlier one back.
void RestoreEarlierSource(EarlierSource& earlier);

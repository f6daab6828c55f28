#pragma once
// The process-wide engine state: one open source, its volume record, the run
// flag, progress counters and the slots where the engine's parts keep their
// lists. One instance per process; ResetEngine empties it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/volume/file_signature.h"
#include "engine/volume/node.h"
#include "engine/volume/run.h"
#include "engine/volume/volume_info.h"
#include "platform/engine_host.h"
#include "platform/source_device.h"

struct IDINDEX;

// Raised by ReadSectors after the host has been told what failed; every engine
// entry point catches it.
class ReadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ENGINESTATE {
  std::unique_ptr<platform::SourceDevice> hSource;  // the open source; null when none
  std::u16string sourceName;                        // what scan-information files record
  alignas(8) VOLUMEINFO volumeInfo{};  // aligned, so only the fields at odd offsets are unaligned
  // 1 while an operation runs, 0 once stopping is asked for. Written by the UI
  // thread, polled by the worker.
  std::atomic<int> runFlag{0};
  std::uint32_t doneCount = 0;
  std::uint64_t totalCount = 0;
  std::uint32_t mftRecordCount = 0;
  NODE* itemRoot = nullptr;
  IDINDEX* itemIndex = nullptr;
  RUN* mftRunList = nullptr;
  std::vector<std::uint32_t> clusterChain;
  std::unique_ptr<platform::SourceDevice> hCatalogue;  // the catalogue file while it is read
  std::vector<FILESIGNATURE> signatureList;            // catalogue or selected list, in list order
  char16_t destinationDrive = 0;                       // Windows drive letter; unused on Linux
  std::string destinationRoot;                         // folder the save folder is made in
  platform::EngineHost* host = nullptr;                // never null while an operation runs
};

extern ENGINESTATE engine;

// The host to tell things to: the installed one, or a silent one.
platform::EngineHost& Host();
// Whether the run flag still says "go on".
inline bool Running() { return engine.runFlag.load(std::memory_order_relaxed) != 0; }

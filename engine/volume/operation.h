#pragma once
// What every long-running operation (a scan, a save, an imaging, a search)
// carries for itself: whether to go on, whom to tell, how far it has come,
// and what it could not read. Nothing here is shared between operations, so
// a preview may read while a save runs.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/volume/source_view.h"
#include "platform/engine_host.h"

class OPERATION {
 public:
  // runFlag: 1 while the operation may go on; whoever stops it stores 0.
  OPERATION(const std::atomic<int>& runFlag, platform::EngineHost& host) : runFlag_(runFlag), host_(host) {}

  bool Running() const { return runFlag_.load(std::memory_order_relaxed) != 0; }
  const std::atomic<int>& RunFlag() const { return runFlag_; }
  platform::EngineHost& Host() const { return host_; }
  // Sends WM_PROGRESS (done, total).
  void Progress(std::uint64_t done, std::uint64_t total) const;

  // Records what a read could not read; sectorBytes turns bytes into sectors
  // for the message.
  void NoteUnread(const READREPORT& report) { unread_.Append(report); }
  const READREPORT& Unread() const { return unread_; }
  // Tells the host once what could not be read, if anything: "N sectors
  // could not be read (reason); consequence". Returns whether it told.
  bool TellUnread(std::uint32_t sectorBytes, const std::string& consequence) const;

  std::uint64_t doneCount = 0;   // progress numerator, as the operation counts it
  std::uint64_t totalCount = 0;  // progress denominator

 private:
  const std::atomic<int>& runFlag_;
  platform::EngineHost& host_;
  READREPORT unread_;
};

// Sectors of sectorBytes each that the unread bytes touch at least (rounded up).
std::uint64_t UnreadSectors(const READREPORT& report, std::uint32_t sectorBytes);

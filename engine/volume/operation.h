#pragma once
// What every long-running operation (a scan, a save, an imaging, a search)
// carries for itself: whether to go on, whom to tell, how far it has come,
// and what it could not read. Nothing here is shared between operations, so
// a preview may read while a save runs.
#include <atomic>
#include <cstdint>

#include "engine/report/engine_host.h"
#include "engine/volume/source_view.h"

class OPERATION {
 public:
  // runFlag: 1 while the operation may go on; whoever stops it stores 0.
  OPERATION(const std::atomic<int>& runFlag, EngineHost& host) : runFlag_(runFlag), host_(host) {}

  bool Running() const { return runFlag_.load(std::memory_order_relaxed) != 0; }
  const std::atomic<int>& RunFlag() const { return runFlag_; }
  EngineHost& Host() const { return host_; }
  // Tells the host how far the operation has come (done of total).
  void Progress(std::uint64_t done, std::uint64_t total) const { host_.Progress(done, total); }

  // Records what a read could not read, for the operation's end to tell.
  void NoteUnread(const READREPORT& report) { unread_.Append(report); }
  const READREPORT& Unread() const { return unread_; }

  std::uint64_t doneCount = 0;   // progress numerator, as the operation counts it
  std::uint64_t totalCount = 0;  // progress denominator

 private:
  const std::atomic<int>& runFlag_;
  EngineHost& host_;
  READREPORT unread_;
};

// Sectors of sectorBytes each that the unread bytes touch at least (rounded up).
std::uint64_t UnreadSectors(const READREPORT& report, std::uint32_t sectorBytes);

#pragma once
// A stand-in for the engine's long entry points, for runner tests that need
// exact control of progress, phases and stopping. It talks to the window
// through the real engine host, as the engine does.
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/runner/operations.h"

struct FakeOperation {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;  // progress (done, total), in order
  bool announceSecondPhase = false;  // enters phase 2 of 2 before the second half of the reports
  bool untilStopped = false;         // keeps reporting until the run flag is cleared
  std::function<void()> onWorker;    // runs on the worker after the first report
  std::atomic<int> startedReports{0};  // counted before each report is sent
  std::atomic<int> handledReports{0};  // counted once the window took it
  std::atomic<int> calls{0};
  std::atomic<int> lastScanFlag{-1};

  int Run();
};

// Entry points whose scan, save and imaging all run op.
EngineEntryPoints FakeEntryPoints(FakeOperation& op);

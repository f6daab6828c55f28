#pragma once
// The modal progress dialog: runs one engine operation on a worker thread
// and shows its status, phase, percentage, rate, elapsed time and time left
// until it ends. Stop asks the engine to stop; the dialog closes once the
// operation has returned.
#include <windows.h>

#include <functional>
#include <string>

#include "frontend/progress_texts.h"

class Win32EngineHost;

struct ProgressJob {
  TaskKind kind = TaskKind::FastFileSearch;  // what is done: the status line and what each phase counts
  std::wstring subject;                       // a second status line, such as where a save goes
  std::uint32_t bytesPerSector = 512;
  std::function<int()> work;          // runs on the worker thread; returns the run flag
};

// Runs job.work with the dialog over owner; returns what it returned.
int RunWithProgress(HWND owner, Win32EngineHost& host, const ProgressJob& job);

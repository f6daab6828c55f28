#pragma once
// The four worker bodies. Each runs on the worker thread, calls one engine
// entry point and reports to the window only through send, which returns
// once the user-interface thread has handled the message.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/mainframe/log_entry.h"
#include "ui/runner/operations.h"

struct WorkerContext {
  std::function<void(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam)> send;
  LOGENTRY* entry = nullptr;  // currentLogEntry; rewritten by the worker
  EngineEntryPoints engineCalls;
  std::atomic<bool>* imageFileFlag = nullptr;
  std::atomic<bool>* physicalDriveFlag = nullptr;
  std::u16string imagePath;  // OP_CREATE_IMAGE only
  IMAGINGCHOICE imageChoice;  // OP_CREATE_IMAGE only
};

void FastFileSearchThread(WorkerContext& context);
void SaveDataThread(WorkerContext& context);
void LostFileSearchThread(WorkerContext& context);
void CreateImageThread(WorkerContext& context);

// The worker of an operation kind.
using WorkerBody = void (*)(WorkerContext&);
WorkerBody WorkerOf(int kind);

/*
 * Runs one engine operation per worker body on the worker thread and reports each step to the
 * window through context.send. A typical body announces the phase, marks the shared log entry
 * started and sends its address, then calls the engine. It then rewrites the entry as completed or
 * aborted and sends it again, before WM_OPERATION_DONE with a finish code. WorkerOf picks the body
 * for an operation kind.
 */
#include "ui/runner/workers.h"

#include "ui/runner/window_messages.h"

namespace {

// The wizard's process name begins with "Selected " (nine characters).
constexpr int kSelectedPrefixLength = 9;

// The window gets the log entry as its address packed into wParam. Since send returns only after
// the window has handled it, the entry is read before the worker rewrites it again.
std::uint64_t EntryParam(const LOGENTRY* entry) { return reinterpret_cast<std::uintptr_t>(entry); }

void SendEntry(WorkerContext& context) { context.send(WM_LOG_ENTRY, EntryParam(context.entry), 0); }

}  // namespace

void FastFileSearchThread(WorkerContext& context) {
  LOGENTRY& entry = *context.entry;
  context.send(WM_PHASE, 1, 1);
  QString operation;
  // exchange clears the flag as it reads it, so it affects this one run only. With the flag set,
  // the entry's name is kept as the operation; otherwise "Selected D:" becomes "Processing
  // directory structure for D:".
  if (context.imageFileFlag->exchange(false)) {
    operation = entry.processName;
  } else {
    operation = QStringLiteral("Processing directory structure for %1").arg(entry.processName.mid(kSelectedPrefixLength));
    entry.processName = operation;
  }
  entry.status = LOG_STARTED;
  SendEntry(context);
  const int result = context.engineCalls.scanVolume(0);
  // A zero from the engine counts as aborted and any other value as completed. The name gets the
  // matching prefix, e.g. "Completed Processing directory structure for D:".
  entry.status = result != 0 ? LOG_COMPLETED : LOG_ABORTED;
  entry.processName = (result != 0 ? QStringLiteral("Completed ") : QStringLiteral("Aborted ")) + operation;
  SendEntry(context);
  context.send(WM_TREE_REBUILD, 0, 0);
  context.send(WM_OPERATION_DONE, 0, FINISH_NONE);
}

void SaveDataThread(WorkerContext& context) {
  context.send(WM_PHASE, 1, 1);
  const int result = context.engineCalls.saveRecoveredItems();
  context.send(WM_OPERATION_DONE, 0, result != 0 ? FINISH_SAVE_COMPLETED : FINISH_SAVE_ABORTED);
}

void LostFileSearchThread(WorkerContext& context) {
  LOGENTRY& entry = *context.entry;
  entry.status = LOG_STARTED;
  entry.processName = QStringLiteral("Searching for known file type(s)");
  entry.description = QString(28, QLatin1Char('-'));
  // The phase's last value is 1 when the physical drive flag is set and 2 otherwise.
  context.send(WM_PHASE, 1, context.physicalDriveFlag->load() ? 1 : 2);
  SendEntry(context);
  const int result = context.engineCalls.scanVolume(1);
  entry.status = result != 0 ? LOG_COMPLETED : LOG_ABORTED;
  entry.processName = result != 0 ? QStringLiteral("Completed searching for known file type(s)")
                                  : QStringLiteral("Aborted searching for known file type(s)");
  SendEntry(context);
  context.send(WM_TREE_REBUILD, 0, 0);
  context.send(WM_OPERATION_DONE, 0, FINISH_NONE);
  // The flag is cleared only after WM_OPERATION_DONE has been handled, so the window still sees it
  // set while it handles the finish.
  context.physicalDriveFlag->store(false);
}

void CreateImageThread(WorkerContext& context) {
  LOGENTRY& entry = *context.entry;
  entry.status = LOG_STARTED;
  context.send(WM_PHASE, 1, 1);
  SendEntry(context);
  // A stopped image stays with its map, which says what it holds, so the
  // imaging can go on later; a new image that could not start was removed.
  IMAGERESULT image;
  const int result = context.engineCalls.createDriveImage(context.imagePath, context.imageChoice, image);
  // Only an image with a map reports unreadable bytes and areas, appended to the description the
  // entry already has.
  if (!image.mapPath.empty()) {
    entry.description += QStringLiteral(", unreadable: %1 bytes in %2 areas")
                             .arg(image.unreadableBytes)
                             .arg(image.unreadableAreas);
  }
  FinishCode finish = FINISH_IMAGE_COMPLETED;
  // A zero from createDriveImage counts as aborted. Both the entry's name prefix and the finish
  // code sent to the window follow from it.
  if (result == 0) {
    entry.status = LOG_ABORTED;
    entry.processName = QStringLiteral("Aborted %1").arg(entry.processName);
    finish = FINISH_IMAGE_ABORTED;
  } else {
    entry.status = LOG_COMPLETED;
    entry.processName = QStringLiteral("Completed %1").arg(entry.processName);
  }
  SendEntry(context);
  context.send(WM_OPERATION_DONE, 0, finish);
}

// Any other kind yields nullptr, so a caller must check the result before running it.
WorkerBody WorkerOf(int kind) {
  switch (kind) {
    case OP_FAST_FILE_SEARCH: return FastFileSearchThread;
    case OP_SAVE_DATA: return SaveDataThread;
    case OP_LOST_FILE_SEARCH: return LostFileSearchThread;
    case OP_CREATE_IMAGE: return CreateImageThread;
    default: return nullptr;
  }
}

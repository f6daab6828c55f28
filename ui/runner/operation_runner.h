#pragma once
// The operation runner of the main window: starts one operation at a time on
// a worker thread (a batch thread at the program's own priority), runs the progress dialog while it
// works, relays what the worker and the engine send, and finishes the
// operation with its log rows and closing box.
//
// Every message from the worker waits until the user-interface thread has
// handled it, so the item tree, the log and the views are only ever touched
// by one thread at a time and need no locks. Progress is the exception: a
// scan reports it for every item, and waiting for the window (and repainting
// it) each time made the desktop's scans several times slower than the
// command line's. The worker leaves its newest figures and goes on; the
// window shows them ten times a second, and before any other message, so
// they never arrive out of order.
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ui/mainframe/log_entry.h"
#include "ui/runner/operations.h"
#include "ui/runner/worker_gate.h"

class CThreadControllerDialog;
class QThread;
class QTimer;
class QWidget;
struct RESCUEPROGRESS;

// What the runner needs of the main window.
class RunnerFrame {
 public:
  virtual ~RunnerFrame() = default;
  virtual QWidget* FrameWindow() = 0;
  // Empties the folder tree and the contents list and resets both totals panes.
  virtual void ClearResultViews() = 0;
  virtual void ShowLogEntry(LOGENTRY& entry) = 0;  // WM_LOG_ENTRY: show the pane, append a row
  virtual void AppendLogRow(LOGENTRY& entry) = 0;  // WM_LOG_APPEND
  virtual void RebuildFolderTree() = 0;            // WM_TREE_REBUILD
  virtual void ReapplyTheme() = 0;
  virtual void OperationStateChanged() = 0;
  // A save completed: where the files went and what became of them.
  virtual void ShowSaveSummary() = 0;
};

class OperationRunner : public QObject {
  Q_OBJECT
 public:
  OperationRunner(RunnerFrame& frame, CThreadControllerDialog& dialog, EngineEntryPoints engineCalls);
  ~OperationRunner() override;

  // WM_RUN_OPERATION: runs operation kind to its end. Returns 0 once the
  // progress dialog has closed and the worker has ended; -1 when the kind is
  // unknown, its engine entry point is not available, no log entry was
  // supplied, or an operation is already running.
  int RunOperation(int kind);
  bool CanRun(int kind) const;
  bool IsRunning() const { return workerThread_ != nullptr; }
  // The kind of the running or last operation.
  int kind() const { return kind_; }

  // Delivers a window message to the frame. On the worker thread it waits
  // at the Stop question's gate first and then until the message is handled.
  void Send(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam);
  // Runs work on the user-interface thread and waits for it, like Send.
  void OnUiThread(const std::function<void()>& work);
  // Shows an imaging's status in the progress dialog, waiting like Send.
  void ShowImagingStatus(const RESCUEPROGRESS& status);
  // The window that owns boxes shown for the engine: the progress dialog
  // while it is open, the frame otherwise.
  QWidget* BoxOwner() const;

  void SetEngineEntryPoints(EngineEntryPoints engineCalls) { engineCalls_ = std::move(engineCalls); }

  // State the commands set before starting an operation.
  std::unique_ptr<LOGENTRY> currentLogEntry;
  std::u16string imagePath;                 // the file OP_CREATE_IMAGE writes
  IMAGINGCHOICE imageChoice;                // whether it goes on with an earlier image there
  std::atomic<bool> imageFileFlag{false};   // set by Image File Processing
  std::atomic<bool> physicalDriveFlag{false};  // set for Advanced File Recovery

 private:
  void PrepareDialog(int kind);
  void HandleMessage(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam);
  // WM_PROGRESS from the worker: keeps the figures for the window.
  void PostProgress(std::uint64_t done, std::uint64_t total);
  // Shows the figures the worker left since the last time, if any.
  void ShowPostedProgress();
  void SetPhase(int phase, int phases);
  void Finish(int finishCode);

  RunnerFrame& frame_;
  CThreadControllerDialog& dialog_;
  EngineEntryPoints engineCalls_;
  QThread* workerThread_ = nullptr;  // set from start until WM_OPERATION_DONE
  int kind_ = OP_FAST_FILE_SEARCH;
  WorkerGate gate_;
  std::mutex progressMutex_;
  std::uint64_t postedDone_ = 0;   // guarded by progressMutex_
  std::uint64_t postedTotal_ = 0;  // guarded by progressMutex_
  bool progressPosted_ = false;    // guarded by progressMutex_
  QTimer* progressTimer_;
};

// The dialog's progress message for an operation kind.
QString ProgressMessage(int kind);

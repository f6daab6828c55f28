/*
 * Runs one engine operation at a time on a worker thread while the progress dialog is modal on the
 * user-interface thread. The worker reports through Send. Progress figures are stored under a
 * mutex and shown by a 100 ms timer. Everything else runs on the user-interface thread while the
 * worker waits. WM_OPERATION_DONE reaches Finish, which closes the dialog, and RunOperation then
 * joins and deletes the thread. The dialog closes and opens gate_, and the worker passes it at
 * each progress report and each call to the user-interface thread.
 */
#include "ui/runner/operation_runner.h"

#include <QThread>
#include <QTimer>
#include <exception>

#include "engine/imaging/rescue_progress.h"
#include "engine/session/session.h"
#include "frontend/save_text.h"
#include "ui/runner/window_messages.h"
#include "platform/thread_priority.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/runner/thread_controller_dialog.h"
#include "ui/runner/workers.h"

namespace {

// How often the window shows the worker's newest progress figures.
constexpr int kProgressShownEveryMs = 100;

// The after-save message, followed by the items saved under other names.
QString WithRenamed(const QString& message) {
  const std::string renamed = frontend::DescribeRenamed(session.saveReport);
  return renamed.empty() ? message : message + QStringLiteral("\n\n") + QString::fromStdString(renamed);
}

TaskKind TaskOf(int kind) {
  if (kind == OP_SAVE_DATA) return TaskKind::SaveData;
  if (kind == OP_LOST_FILE_SEARCH) return TaskKind::LostFileSearch;
  if (kind == OP_CREATE_IMAGE) return TaskKind::CreateImage;
  // Any other kind, including OP_FAST_FILE_SEARCH, maps to the fast search.
  return TaskKind::FastFileSearch;
}

}  // namespace

QString ProgressMessage(int kind) { return QString::fromStdString(ProgressMessage(TaskOf(kind))); }

OperationRunner::OperationRunner(RunnerFrame& frame, CThreadControllerDialog& dialog, EngineEntryPoints engineCalls)
    : frame_(frame), dialog_(dialog), engineCalls_(std::move(engineCalls)) {
  dialog_.SetWorkerControl([this] { gate_.Close(); }, [this] { gate_.Open(); });
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(kProgressShownEveryMs);
  connect(progressTimer_, &QTimer::timeout, this, &OperationRunner::ShowPostedProgress);
}

OperationRunner::~OperationRunner() = default;

bool OperationRunner::CanRun(int kind) const {
  switch (kind) {
    case OP_FAST_FILE_SEARCH:
    // An operation can run only if its engine entry point is set.
    case OP_LOST_FILE_SEARCH: return static_cast<bool>(engineCalls_.scanVolume);
    case OP_SAVE_DATA: return static_cast<bool>(engineCalls_.saveRecoveredItems);
    case OP_CREATE_IMAGE: return static_cast<bool>(engineCalls_.createDriveImage);
    default: return false;
  }
}

void OperationRunner::PrepareDialog(int kind) {
  QString subject = currentLogEntry->processName;
  if (kind == OP_SAVE_DATA) {
    // A drive letter of 0 means the destination is shown by its root path; otherwise drive 'E'
    // reads "Saving data to E:\".
    subject = session.destinationDrive != 0
                  ? QStringLiteral("Saving data to %1:\\").arg(QChar(session.destinationDrive))
                  : QStringLiteral("Saving data to %1").arg(QString::fromStdString(session.destinationRoot));
  }
  // The scans clear the result views before they begin.
  if (kind == OP_FAST_FILE_SEARCH || kind == OP_LOST_FILE_SEARCH) frame_.ClearResultViews();
  dialog_.SetTexts(ProgressMessage(kind), subject);
  dialog_.SetProgressUnit(kind == OP_CREATE_IMAGE ? ProgressUnit::Sectors : ProgressUnit::Items,
                          SessionVolumeInfo().bytesPerSector);
}

int OperationRunner::RunOperation(int kind) {
  // Returns -1 when a run is in progress, the kind has no engine call, or no log entry is current;
  // returns 0 once the run has ended.
  if (IsRunning() || !CanRun(kind) || !currentLogEntry) return -1;
  session.runFlag.store(1);
  kind_ = kind;
  {
    std::lock_guard lock(progressMutex_);
    progressPosted_ = false;  // nothing of an earlier run
  }
  PrepareDialog(kind);
  WorkerContext context;
  context.send = [this](std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) {
    Send(message, wParam, lParam);
  };
  context.entry = currentLogEntry.get();
  context.engineCalls = engineCalls_;
  context.imageFileFlag = &imageFileFlag;
  context.physicalDriveFlag = &physicalDriveFlag;
  context.imagePath = imagePath;
  context.imageChoice = imageChoice;
  const WorkerBody body = WorkerOf(kind);
  QThread* thread = QThread::create([this, body, context]() mutable {
    platform::RunCurrentThreadInBackground();
    try {
      body(context);
    } catch (const std::exception& failure) {
      // The engine catches its own failures; this is the last resort so the
      // dialog never waits for a worker that is gone.
      const QString text = QStringLiteral("The operation ended unexpectedly: %1").arg(QString::fromUtf8(failure.what()));
      OnUiThread([this, text] { ShowBox(BoxOwner(), text, QStringLiteral("Error"), frontend::MessageIcon::Error); });
      // FINISH_NONE closes the dialog without a log row or a box.
      Send(WM_OPERATION_DONE, 0, FINISH_NONE);
    }
  });
  workerThread_ = thread;
  frame_.OperationStateChanged();
  thread->start();
  progressTimer_->start();
  // exec blocks here, still processing events, until Finish closes the dialog; the timer and every
  // call onto the user-interface thread run inside this loop.
  dialog_.exec();
  progressTimer_->stop();
  // The worker may still be returning after it sends WM_OPERATION_DONE, so it is joined before it
  // is deleted.
  thread->wait();
  delete thread;
  frame_.OperationStateChanged();
  return 0;
}

void OperationRunner::Send(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) {
  // Only progress from the worker thread is coalesced; progress sent from the user-interface
  // thread is shown at once.
  if (message == WM_PROGRESS && QThread::currentThread() != thread()) {
    PostProgress(wParam, lParam);
    return;
  }
  OnUiThread([this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); });
}

void OperationRunner::PostProgress(std::uint64_t done, std::uint64_t total) {
  // The gate is passed before the lock is taken, so a closed gate never holds progressMutex_.
  gate_.Pass();
  std::lock_guard lock(progressMutex_);
  postedDone_ = done;
  // Only the newest figures are kept and unshown ones are overwritten, so at most one update shows
  // per 100 ms tick.
  postedTotal_ = total;
  progressPosted_ = true;
}

void OperationRunner::ShowPostedProgress() {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  {
    std::lock_guard lock(progressMutex_);
    if (!progressPosted_) return;
    done = postedDone_;
    total = postedTotal_;
    progressPosted_ = false;
  }
  // Shown outside the lock, so the worker is never blocked on the mutex during the repaint.
  HandleMessage(WM_PROGRESS, done, total);
}

void OperationRunner::OnUiThread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  gate_.Pass();
  // Capturing work by reference is sound because the blocking connection returns only after the
  // lambda has run. Pending progress is shown first, so the bar is current before a box or a log
  // row appears.
  QMetaObject::invokeMethod(this, [this, &work] {
    ShowPostedProgress();
    work();
  }, Qt::BlockingQueuedConnection);
}

void OperationRunner::ShowImagingStatus(const RESCUEPROGRESS& status) {
  OnUiThread([this, &status] {
    // Imaging status that arrives after the dialog has closed is dropped.
    if (dialog_.isVisible()) dialog_.SetImagingStatus(status);
  });
}

QWidget* OperationRunner::BoxOwner() const {
  // Boxes belong to the dialog while it is open, so they appear above it; otherwise they belong to
  // the main window.
  return dialog_.isVisible() ? static_cast<QWidget*>(&dialog_) : frame_.FrameWindow();
}

void OperationRunner::HandleMessage(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) {
  switch (message) {
    case WM_LOG_ENTRY: frame_.ShowLogEntry(*reinterpret_cast<LOGENTRY*>(static_cast<std::uintptr_t>(wParam))); break;
    case WM_LOG_APPEND: frame_.AppendLogRow(*reinterpret_cast<LOGENTRY*>(static_cast<std::uintptr_t>(wParam))); break;
    case WM_PROGRESS:
      if (dialog_.isVisible()) dialog_.SetProgress(wParam, lParam);
      break;
    case WM_PHASE:
      if (dialog_.isVisible()) SetPhase(static_cast<int>(wParam), static_cast<int>(lParam));
      break;
    case WM_TREE_REBUILD: frame_.RebuildFolderTree(); break;
    case WM_OPERATION_DONE: Finish(static_cast<int>(lParam)); break;
    default: break;
  }
}

void OperationRunner::SetPhase(int phase, int phases) {
  // The signature search and the imaging count sectors; the directory scans
  // count records or files.
  dialog_.SetProgressUnit(PhaseUnit(TaskOf(kind_), phase, phases), SessionVolumeInfo().bytesPerSector);
  dialog_.SetPhase(phase, phases);
}

void OperationRunner::Finish(int finishCode) {
  // runFlag returns to 0 and workerThread_ to null before OperationStateChanged, so the frame sees
  // the run as over.
  session.runFlag.store(0);
  if (dialog_.isVisible()) dialog_.CloseProgress();
  frame_.ReapplyTheme();
  workerThread_ = nullptr;
  frame_.OperationStateChanged();
  // The same current entry is changed and appended again, so the log gains a new row with the
  // outcome.
  LOGENTRY& entry = *currentLogEntry;
  QWidget* owner = frame_.FrameWindow();
  const QString information = QStringLiteral("Information");
  switch (finishCode) {
    case FINISH_SAVE_COMPLETED:
      entry.description = QStringLiteral("Processing Completed");
      frame_.AppendLogRow(entry);
      frame_.ShowSaveSummary();
      break;
    case FINISH_IMAGE_COMPLETED:
      ShowBox(owner, QStringLiteral("Imaging of logical drive completed."), information, frontend::MessageIcon::Information);
      break;
    case FINISH_IMAGE_ABORTED:
      ShowBox(owner, QStringLiteral("Imaging of logical drive aborted."), QStringLiteral("Error"), frontend::MessageIcon::Error);
      break;
    case FINISH_SAVE_ABORTED:
      entry.status = LOG_ABORTED;
      entry.description = QStringLiteral("Processing Aborted");
      frame_.AppendLogRow(entry);
      // The box lists items saved under other names and uses the error icon under an Information
      // caption.
      ShowBox(owner, WithRenamed(QStringLiteral("Saving of data aborted.")), information, frontend::MessageIcon::Error);
      break;
    default: break;
  }
}

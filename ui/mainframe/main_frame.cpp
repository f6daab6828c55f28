#include "ui/mainframe/main_frame.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "frontend/save_summary.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/icons.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/process_list.h"
#include "ui/mainframe/settings.h"
#include "ui/mainframe/themes.h"
#include "ui/runner/gui_engine_host.h"
#include "ui/runner/thread_controller_dialog.h"

namespace {

const QString kContentsColumnsSetting = QStringLiteral("View/ContentsColumns");

}  // namespace

CMainFrame::CMainFrame(FrameHooks hooks, EngineEntryPoints engineCalls, QWidget* parent)
    : QMainWindow(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowTitle(QStringLiteral("Quorvel Retrova 1.0.1"));
  setWindowIcon(AppIcon("retrova"));
  openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  progressDialog_ = new CThreadControllerDialog(this);
  progressDialog_->SetWithoutModality(true);
  runner_ = std::make_unique<OperationRunner>(*this, *progressDialog_, std::move(engineCalls));
  host_ = std::make_unique<GuiEngineHost>(*runner_);
  session.host = host_.get();
  CreateClient();
  InstallBrowserHooks();
  CreateStatusBar();
  CreateCommands();
  CreateMenus();
  CreateToolBar();
  CreateLogPane();
  ConnectCommands();
  ApplyToolbarSize(0);
  ApplyToolbarSize(2);
  ApplyThemeCommand(ID_THEME_FIRST + kDefaultTheme);
  SetViewMode(viewMode_);
  resize(1000, 700);  // with its frame, within a 1024 x 768 screen
  RefreshCommandStates();
}

CMainFrame::~CMainFrame() {
  // Children announce their hiding while the window is taken apart; by then
  // there are no command states left to refresh.
  for (QObject* sender : std::initializer_list<QObject*>{processList_, logPane_, toolBar_}) disconnect(sender, nullptr, this, nullptr);
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) disconnect(menu, nullptr, this, nullptr);
  if (session.host == host_.get()) session.host = nullptr;
}

int CMainFrame::RunOperation(int kind) {
  const int result = runner_->RunOperation(kind);
  // The window was asked to close during the operation and the person chose
  // to stop it: it closes now, through the usual questions.
  if (closeAfterOperation_) {
    closeAfterOperation_ = false;
    QTimer::singleShot(0, this, [this] { close(); });
  }
  return result;
}

void CMainFrame::SetScanInfoDirty(bool dirty) {
  scanInfoDirty_ = dirty;
  RefreshCommandStates();
}

void CMainFrame::OnRunWizard() {
  if (!hooks_.runWizard) return;
  std::optional<WizardOutcome> outcome = hooks_.runWizard(*this);
  if (outcome && outcome->logEntry) {
    runner_->physicalDriveFlag.store(false);
    runner_->currentLogEntry = std::move(outcome->logEntry);
    SetScanInfoDirty(true);
    // A scan replaces the tree the views still show: they let go of it now,
    // when the new scan really starts, and not before.
    if (outcome->mode != MODE_CREATE_IMAGE) {
      findCursor = -1;
      ClearResultViews();
    }
    switch (outcome->mode) {
      case MODE_DELETED_FILE_RECOVERY: RunOperation(OP_FAST_FILE_SEARCH); break;
      case MODE_FORMAT_RECOVERY: RunOperation(OP_LOST_FILE_SEARCH); break;
      case MODE_ADVANCED_FILE_RECOVERY:
        runner_->physicalDriveFlag.store(true);
        RunOperation(OP_LOST_FILE_SEARCH);
        break;
      case MODE_CREATE_IMAGE:
        // An image alone gives nothing to save; an earlier scan stays unsaved.
        if (session.itemRoot == nullptr) SetScanInfoDirty(false);
        runner_->imagePath = (outcome->imageFolder + QLatin1Char('/') + outcome->imageFileName).toStdU16String();
        runner_->imageChoice = IMAGINGCHOICE{outcome->imageResume, 0};
        RunOperation(OP_CREATE_IMAGE);
        RememberCreatedImage();
        break;
      default: break;
    }
    if (outcome->afterOperation) outcome->afterOperation();
  }
  if (!FolderTreeHasItems()) findCursor = -1;
  RefreshCommandStates();
}

// A finished image holds the volume that was open for the copy, so it is
// listed with that volume's file system; a stopped one is not (it stays
// with its map, to be gone on with).
void CMainFrame::RememberCreatedImage() {
  const LOGENTRY* entry = runner_->currentLogEntry.get();
  const QString path = QString::fromStdU16String(runner_->imagePath);
  if (entry == nullptr || entry->status != LOG_COMPLETED || !QFileInfo::exists(path)) return;
  sessionImages_.Remember(path, SessionVolumeInfo().fileSystemKind);
}

void CMainFrame::ShowLogEntry(LOGENTRY& entry) {
  logPane_->show();
  logPane_->raise();
  AppendLogRow(entry);
}

void CMainFrame::AppendLogRow(LOGENTRY& entry) { processList_->AppendEntry(entry); }

// After an operation the window's theme is applied again. It is the theme the
// user chose, not the start-up one, so a chosen theme survives every scan.
void CMainFrame::ReapplyTheme() { ApplyThemeCommand(ID_THEME_FIRST + themeIndex_); }

bool CMainFrame::AskToSaveScanInfo() {
  // Without a tree there is nothing to save, whatever the flag says.
  if (!scanInfoDirty_ || session.itemRoot == nullptr) return true;
  const BoxAnswer answer = MessageBoxes().Show(this, QStringLiteral("Do you want to save scan information?"),
                                               QStringLiteral("Confirm"), frontend::MessageIcon::Question,
                                               BoxButtons::YesNoCancel);
  if (answer == BoxAnswer::Cancel) return false;
  if (answer == BoxAnswer::Yes) {
    // A save that did not happen (cancelled or failed) keeps the window open,
    // so the scan is not lost by accident.
    if (!hooks_.saveScanInfo || !hooks_.saveScanInfo(*this)) return false;
    SetScanInfoDirty(false);
  }
  return true;
}

// The summary offers to open the folder the files went into.
void CMainFrame::ShowSaveSummary() {
  const SAVEREPORT& report = session.saveReport;
  const QString text = QString::fromStdString(SaveSummaryText(report, CountOverwrittenChecked(session.itemRoot)));
  const QString information = QStringLiteral("Information");
  if (report.saveFolder.empty()) {
    ShowBox(this, text, information, frontend::MessageIcon::Information);
    return;
  }
  const BoxAnswer answer =
      MessageBoxes().Show(this, text, information, frontend::MessageIcon::Information, BoxButtons::YesNo);
  if (answer == BoxAnswer::Yes && openUrl) openUrl(QUrl::fromLocalFile(QString::fromStdString(report.saveFolder)));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (runner_->IsRunning()) {
    event->ignore();
    // As the progress window's Stop: "Do you want to stop the process?".
    progressDialog_->OnStop();
    closeAfterOperation_ = session.runFlag.load() == 0;
    return;
  }
  if (!AskToSaveScanInfo()) {
    event->ignore();
    return;
  }
  // The views point into the item tree, so they let go of it first.
  ClearResultViews();
  if (session.itemRoot != nullptr) ResetEngine();
  StoreSettings();
  event->accept();
}

void CMainFrame::StoreSettings() {
  QSettings& settings = AppSettings();
  settings.setValue(QStringLiteral("WindowPlacement"), saveGeometry());
  settings.setValue(QStringLiteral("CommandBars"), saveState());
  settings.setValue(kContentsColumnsSetting, contentsListView_->listCtrl().header()->saveState());
  settings.sync();
}

void CMainFrame::RestoreSettings() {
  QSettings& settings = AppSettings();
  restoreGeometry(settings.value(QStringLiteral("WindowPlacement")).toByteArray());
  restoreState(settings.value(QStringLiteral("CommandBars")).toByteArray());
  // The contents list's column widths and order as the person left them.
  contentsListView_->listCtrl().header()->restoreState(settings.value(kContentsColumnsSetting).toByteArray());
  ApplyToolbarSize(2);
  RefreshCommandStates();
}

#include "ui/mainframe/retrova_app.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/msg_dlg.h"
#include "ui/mainframe/settings.h"
#include "ui/mainframe/tip_dlg.h"

QString InstanceLockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("GlobalMutexQV-RVQ"));
}

QString InstanceSocketPath() { return InstanceLockPath() + QStringLiteral(".socket"); }

bool AskRunningInstanceToComeForward() {
  QLocalSocket socket;
  socket.connectToServer(InstanceSocketPath());
  if (!socket.waitForConnected(2000)) return false;
  socket.write("forward\n");
  const bool written = socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return written;
}

CQuorvelUndeleteApp::CQuorvelUndeleteApp(FrameHooks hooks, EngineEntryPoints engineCalls)
    : hooks_(std::move(hooks)), engineCalls_(std::move(engineCalls)) {}

CQuorvelUndeleteApp::~CQuorvelUndeleteApp() = default;

bool CQuorvelUndeleteApp::LockInstance() {
  instanceLock_ = std::make_unique<QLockFile>(InstanceLockPath());
  // A lock left by a process that no longer runs is taken over; age alone
  // never makes a lock stale.
  instanceLock_->setStaleLockTime(0);
  if (instanceLock_->tryLock(0)) {
    ListenForLaterStarts();
    return true;
  }
  const bool running = instanceLock_->error() == QLockFile::LockFailedError;
  instanceLock_.reset();
  // The running instance shows itself; this one ends without a word.
  if (running && AskRunningInstanceToComeForward()) return false;
  const QString text = running ? QStringLiteral("Quorvel Retrova is already running.\nPlease close the running instance first.")
                               : QStringLiteral("Failed to load Quorvel NTFS");
  ShowBox(nullptr, text, QStringLiteral("Error"), frontend::MessageIcon::Error);
  return false;
}

void CQuorvelUndeleteApp::ListenForLaterStarts() {
  // This instance holds the lock: a socket left there is a finished one's.
  QLocalServer::removeServer(InstanceSocketPath());
  laterStarts_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!laterStarts_.listen(InstanceSocketPath())) return;
  QObject::connect(&laterStarts_, &QLocalServer::newConnection, [this] {
    while (QLocalSocket* caller = laterStarts_.nextPendingConnection()) {
      QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
      ComeForward();
    }
  });
}

// The main window, or the notice or dialog open before it, restored from the
// task bar and brought to the front.
void CQuorvelUndeleteApp::ComeForward() {
  QWidget* window = QApplication::activeModalWidget();
  if (window == nullptr) window = frame_.get();
  if (window == nullptr) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

bool CQuorvelUndeleteApp::InitInstance() {
  if (!LockInstance()) return false;
  CMsgDlg().exec();
  frame_ = std::make_unique<CMainFrame>(hooks_, engineCalls_);
  frame_->RestoreSettings();
  frame_->show();
  CMainFrame* frame = frame_.get();
  if (CTipDlg::ShowTipsAtStartUp()) QTimer::singleShot(0, frame, &CMainFrame::OnShowTips);
  const int wizardAtStartUp = AppSettings().value(QStringLiteral("QV_Undelete_Wizard/QV_Undelete_StartUp"), 0).toInt();
  if (wizardAtStartUp != 0) QTimer::singleShot(0, frame, &CMainFrame::OnRunWizard);
  return true;
}

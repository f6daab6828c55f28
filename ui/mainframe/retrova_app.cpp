#include "ui/mainframe/retrova_app.h"

#include <QDir>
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

CQuorvelUndeleteApp::CQuorvelUndeleteApp(FrameHooks hooks, EngineEntryPoints engineCalls)
    : hooks_(std::move(hooks)), engineCalls_(std::move(engineCalls)) {}

CQuorvelUndeleteApp::~CQuorvelUndeleteApp() = default;

bool CQuorvelUndeleteApp::LockInstance() {
  instanceLock_ = std::make_unique<QLockFile>(InstanceLockPath());
  // A lock left by a process that no longer runs is taken over; age alone
  // never makes a lock stale.
  instanceLock_->setStaleLockTime(0);
  if (instanceLock_->tryLock(0)) return true;
  const QString text = instanceLock_->error() == QLockFile::LockFailedError
                           ? QStringLiteral("Quorvel Retrova already running.\nPlease close the running instance first.")
                           : QStringLiteral("Failed to load Quorvel NTFS");
  ShowBox(nullptr, text, QStringLiteral("Error"), platform::MessageIcon::Error);
  instanceLock_.reset();
  return false;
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

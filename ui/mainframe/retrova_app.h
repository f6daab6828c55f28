#pragma once
// CQuorvelUndeleteApp: start-up of the desktop application. Only one instance
// runs at a time (a second start brings the first one's window forward and
// ends); the notice comes first, then the main window, then (as the user
// chose) the tip of the day and the wizard.
#include <QLockFile>
#include <QLocalServer>
#include <memory>

#include "ui/mainframe/frame_hooks.h"
#include "ui/runner/operations.h"

class CMainFrame;

class CQuorvelUndeleteApp {
 public:
  CQuorvelUndeleteApp(FrameHooks hooks, EngineEntryPoints engineCalls);
  ~CQuorvelUndeleteApp();
  // Returns false when the program must end (another instance runs).
  bool InitInstance();
  CMainFrame* frame() const { return frame_.get(); }

 private:
  bool LockInstance();
  // Listens for later starts, which ask this instance to come forward.
  void ListenForLaterStarts();
  void ComeForward();
  FrameHooks hooks_;
  EngineEntryPoints engineCalls_;
  std::unique_ptr<QLockFile> instanceLock_;
  QLocalServer laterStarts_;
  std::unique_ptr<CMainFrame> frame_;
};

// The lock file that marks a running instance.
QString InstanceLockPath();
// The socket a running instance listens on for later starts.
QString InstanceSocketPath();
// Asks the running instance to bring its window forward; false when none answers.
bool AskRunningInstanceToComeForward();

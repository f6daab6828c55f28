#pragma once
// CQuorvelUndeleteApp: start-up of the desktop application. Only one instance
// runs at a time; the notice comes first, then the main window, then (as the
// user chose) the tip of the day and the wizard.
#include <QLockFile>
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
  FrameHooks hooks_;
  EngineEntryPoints engineCalls_;
  std::unique_ptr<QLockFile> instanceLock_;
  std::unique_ptr<CMainFrame> frame_;
};

// The lock file that marks a running instance.
QString InstanceLockPath();

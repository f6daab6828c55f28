#pragma once
// The places where the parts of the main window that are built separately
// (the wizard, the result browser, the save, find and scan-information
// commands) plug into the frame. A command whose hook is empty is shown
// disabled, so nothing offers work that this build cannot do.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "ui/mainframe/log_entry.h"

class CMainFrame;

// The recovery modes of the wizard.
enum RecoveryMode : int {
  MODE_DELETED_FILE_RECOVERY = 1,
  MODE_FORMAT_RECOVERY = 2,
  MODE_ADVANCED_FILE_RECOVERY = 3,
  MODE_CREATE_IMAGE = 4,
};

// What a wizard that ended with Finish hands to the frame.
struct WizardOutcome {
  int mode = MODE_DELETED_FILE_RECOVERY;
  std::unique_ptr<LOGENTRY> logEntry;  // becomes currentLogEntry
  QString imageFolder;                 // Create Image only
  QString imageFileName;               // Create Image only
  bool imageResume = false;            // Create Image only: go on with the earlier image
  // Runs when the operation has ended (Create Image gives an earlier scan's
  // source back to the engine here).
  std::function<void()> afterOperation;
};

struct FrameHooks {
  // THE WIZARD'S HOOK: filled by ui/wizard. Runs the wizard sheet modally
  // and returns what it chose; nothing when it was cancelled. While it is
  // empty, Run Wizard is disabled and the start-up flag opens nothing.
  std::function<std::optional<WizardOutcome>(CMainFrame&)> runWizard;
  std::function<void(CMainFrame&)> openScanInfo;
  // Returns whether the scan information was saved.
  std::function<bool(CMainFrame&)> saveScanInfo;
  std::function<void(CMainFrame&)> imageFileProcessing;
  std::function<void(CMainFrame&)> find;
  std::function<void(CMainFrame&)> findNext;
  std::function<void(CMainFrame&)> clearFindHighlight;
  std::function<void(CMainFrame&)> gotoParentFolder;
  std::function<void(CMainFrame&)> saveSelectedFiles;
  std::function<void(CMainFrame&)> saveAllFiles;
  // The result browser: whether the folder tree holds an item, the check
  // state of its "Root" item, and rebuilding or clearing both views.
  std::function<bool()> folderTreeHasItems;
  std::function<Qt::CheckState()> rootCheckState;
  std::function<void()> rebuildFolderTree;
  std::function<void()> clearResultViews;
};

// The hooks the program is built with; each part that provides one sets it
// before the frame is created.
FrameHooks& InstalledFrameHooks();

#pragma once
// CMainFrame: the one main window. Menu bar, the "Standard" toolbar, the
// status bar with its two totals panes, the splitter with the folder tree and
// the contents list, the "Process Log" pane and the operation runner.
#include <QHash>
#include <QMainWindow>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/mainframe/browser/list_view.h"
#include "ui/mainframe/browser/tree_view.h"
#include "ui/mainframe/frame_hooks.h"
#include "ui/mainframe/session_images.h"
#include "ui/runner/operation_runner.h"

class CHelpWindow;
class CPreviewPane;
class CQVProcessList;
class CThreadControllerDialog;
class GuiEngineHost;
class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow, public RunnerFrame {
  Q_OBJECT
 public:
  CMainFrame(FrameHooks hooks, EngineEntryPoints engineCalls, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The action of a command identifier; null for an unknown one.
  QAction* Action(int id) const;
  // Re-evaluates every command's enabling rule and check mark.
  void RefreshCommandStates();

  // WM_RUN_OPERATION.
  int RunOperation(int kind);
  OperationRunner& runner() { return *runner_; }
  CThreadControllerDialog& progressDialog() { return *progressDialog_; }
  CQVProcessList& processList() { return *processList_; }
  QToolBar& standardToolBar() { return *toolBar_; }
  QDockWidget& processLogPane() { return *logPane_; }
  QSplitter& splitter() { return *splitter_; }
  CTXtndTreeCtrl& folderTree() { return folderTreeView_->treeCtrl(); }
  CTXtndTreeView& folderTreeView() { return *folderTreeView_; }
  CTXtndListView& contentsList() { return *contentsListView_; }
  CPreviewPane& previewPane() { return *previewPane_; }
  QString totalsText(int pane) const;
  // What the status bar says to do next with the results ("Tick the files
  // and folders to save", or that a scan found nothing); empty otherwise.
  QString saveHintText() const;
  // WM_UPDATE_TOTALS: the text of status pane 1 or 2.
  void SetTotalsText(int pane, const QString& text);

  // Image files opened or made in this session, offered again by the wizard.
  SessionImageFiles& sessionImages() { return sessionImages_; }

  void SetScanInfoDirty(bool dirty);
  bool scanInfoDirty() const { return scanInfoDirty_; }
  // When a scan is on screen and not saved: "Do you want to save scan
  // information?" False when the user cancelled or the save did not happen.
  bool AskToSaveScanInfo();
  int themeIndex() const { return themeIndex_; }
  int toolbarSizeIndex() const { return toolbarSizeIndex_; }
  int viewMode() const { return viewMode_; }
  // Part of the find state; -1 means none.
  int findCursor = -1;

  // Opens web pages in the system's browser; tests replace it.
  std::function<bool(const QUrl&)> openUrl;
  // Shows a help page (a file URL) in the help window.
  void ShowHelp(const QUrl& page);
  // The help window; made when help is first asked for.
  CHelpWindow& helpWindow();

  void OnRunWizard();
  void OnShowTips();
  void ApplyToolbarSize(int index);
  void ApplyThemeCommand(int id);
  void SetViewMode(int mode);
  void ToggleFolderBar();
  // Shows or hides the preview pane; the choice is kept for the next start.
  void TogglePreviewPane();
  void ToggleProcessLog();
  void SaveProcessLog();
  // Restores the stored placement and toolbar state; the icon size always
  // starts at Normal.
  void RestoreSettings();

  // RunnerFrame
  QWidget* FrameWindow() override { return this; }
  void ClearResultViews() override;
  void ShowLogEntry(LOGENTRY& entry) override;
  void AppendLogRow(LOGENTRY& entry) override;
  void RebuildFolderTree() override;
  void ReapplyTheme() override;
  void OperationStateChanged() override;
  void ShowSaveSummary() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateClient();
  void ConnectPreview();
  // Shows the contents list's current item in the preview pane.
  void PreviewCurrentItem();
  // The result browser serves every browser hook the frame was not given.
  void InstallBrowserHooks();
  // WM_UPDATE_TOTALS.
  void UpdateTotals(int pane);
  void CreateStatusBar();
  void CreateLogPane();
  void CreateCommands();
  void CreateMenus();
  void CreateToolBar();
  QAction* AddCommand(int id, const QString& text, const char* icon, const QString& prompt);
  void ConnectCommands();
  void ConnectHookCommand(int id, const std::function<void(CMainFrame&)>& hook);
  void OpenHelpPage(const QString& page);
  void OpenWebPage(const char* key, const QString& fallbackPage);
  void StartUpdater();
  // The configured updater program when it is present; empty otherwise.
  static QString UpdaterProgram();
  bool FolderTreeHasItems() const;
  void UpdateSaveHint();
  bool CanSaveFiles(bool all) const;
  void RememberCreatedImage();
  void StoreSettings();

  FrameHooks hooks_;
  QHash<int, QAction*> actions_;
  QActionGroup* sizeGroup_ = nullptr;
  QActionGroup* themeGroup_ = nullptr;
  QActionGroup* viewGroup_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  CTXtndTreeView* folderTreeView_ = nullptr;
  CTXtndListView* contentsListView_ = nullptr;
  CPreviewPane* previewPane_ = nullptr;
  CHelpWindow* helpWindow_ = nullptr;
  QDockWidget* logPane_ = nullptr;
  CQVProcessList* processList_ = nullptr;
  QLabel* totals_[2] = {nullptr, nullptr};
  QLabel* saveHint_ = nullptr;
  bool scanFoundNothing_ = false;  // the last scan's tree is empty
  CThreadControllerDialog* progressDialog_ = nullptr;
  std::unique_ptr<OperationRunner> runner_;
  std::unique_ptr<GuiEngineHost> host_;
  int themeIndex_ = 2;
  int toolbarSizeIndex_ = 2;
  int viewMode_ = 7;
  bool scanInfoDirty_ = false;
  bool closeAfterOperation_ = false;
  SessionImageFiles sessionImages_;
};

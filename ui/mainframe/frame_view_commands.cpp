// The frame's command handlers for views, panes, themes, help and the log.
#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QSplitter>
#include <QToolBar>

#include "ui/mainframe/about_dlg.h"
#include "ui/mainframe/app_paths.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/help_window.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/process_list.h"
#include "ui/mainframe/settings.h"
#include "ui/mainframe/themes.h"
#include "ui/mainframe/tip_dlg.h"

namespace {
// Icon edge lengths in pixels for the four toolbar sizes, indexed by a size command's offset from
// ID_TOOLBAR_TINY; index 2 gives 32-pixel icons.
constexpr int kToolbarIconSizes[4] = {16, 24, 32, 48};
}

// Binds a command to one of the hooks the frame was built with. The lambda keeps its own copy of
// the hook; an empty hook does nothing, but command states are refreshed after every trigger
// either way, so enabling rules see whatever the hook changed.
void CMainFrame::ConnectHookCommand(int id, const std::function<void(CMainFrame&)>& hook) {
  connect(Action(id), &QAction::triggered, this, [this, hook] {
    if (hook) hook(*this);
    RefreshCommandStates();
  });
}

void CMainFrame::ConnectCommands() {
  connect(Action(ID_RUN_WIZARD), &QAction::triggered, this, &CMainFrame::OnRunWizard);
  ConnectHookCommand(ID_OPEN_SCAN_INFO, hooks_.openScanInfo);
  // The dirty flag is cleared only when the hook exists and reports success; a cancelled or failed
  // save leaves the scan marked unsaved.
  connect(Action(ID_SAVE_SCAN_INFO), &QAction::triggered, this, [this] {
    if (hooks_.saveScanInfo && hooks_.saveScanInfo(*this)) SetScanInfoDirty(false);
  });
  ConnectHookCommand(ID_IMAGE_FILE_PROCESSING, hooks_.imageFileProcessing);
  connect(Action(ID_EXIT), &QAction::triggered, this, &QWidget::close);
  ConnectHookCommand(ID_FIND, hooks_.find);
  ConnectHookCommand(ID_FIND_NEXT, hooks_.findNext);
  ConnectHookCommand(ID_CLEAR_FIND, hooks_.clearFindHighlight);
  ConnectHookCommand(ID_GOTO_PARENT, hooks_.gotoParentFolder);
  ConnectHookCommand(ID_SAVE_SELECTED, hooks_.saveSelectedFiles);
  ConnectHookCommand(ID_SAVE_ALL, hooks_.saveAllFiles);
  connect(Action(ID_SAVE_LOG), &QAction::triggered, this, &CMainFrame::SaveProcessLog);
  // Goes straight to the process list, with no refresh of command states.
  connect(Action(ID_CLEAR_LOG), &QAction::triggered, processList_, &CQVProcessList::Clear);
  connect(Action(ID_VIEW_STANDARD), &QAction::triggered, this, [this] {
    // Flips the toolbar, then refreshes so the menu's check mark follows its visibility.
    toolBar_->setVisible(!toolBar_->isVisible());
    RefreshCommandStates();
  });
  // Relies on the size command identifiers being consecutive; the offset is the size index, so the
  // third command gives index 2 and 32-pixel icons.
  for (int id = ID_TOOLBAR_TINY; id <= ID_TOOLBAR_LARGE; ++id) {
    connect(Action(id), &QAction::triggered, this, [this, id] { ApplyToolbarSize(id - ID_TOOLBAR_TINY); });
  }
  // The theme identifiers are consecutive too; ApplyThemeCommand turns each back into a zero-based
  // theme index.
  for (int id = ID_THEME_FIRST; id <= ID_THEME_LAST; ++id) {
    connect(Action(id), &QAction::triggered, this, [this, id] { ApplyThemeCommand(id); });
  }
  connect(Action(ID_PROCESS_LOG), &QAction::triggered, this, &CMainFrame::ToggleProcessLog);
  connect(Action(ID_FOLDER_BAR), &QAction::triggered, this, &CMainFrame::ToggleFolderBar);
  connect(Action(ID_PREVIEW_PANE), &QAction::triggered, this, &CMainFrame::TogglePreviewPane);
  // The four commands map to view modes 4 to 7 in this order, so Details is mode 7, the mode
  // viewMode_ starts with.
  const int modes[] = {ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS};
  for (int index = 0; index < 4; ++index) {
    connect(Action(modes[index]), &QAction::triggered, this, [this, index] { SetViewMode(4 + index); });
  }
  connect(Action(ID_HELP_CONTENTS), &QAction::triggered, this, [this] { OpenHelpPage(QStringLiteral("index.htm")); });
  connect(Action(ID_TIP_OF_THE_DAY), &QAction::triggered, this, &CMainFrame::OnShowTips);
  // Each web command names a settings key and a bundled page to show when the key is empty or the
  // browser cannot open it.
  connect(Action(ID_FEATURES), &QAction::triggered, this, [this] { OpenWebPage("Web/Features", QStringLiteral("features.htm")); });
  connect(Action(ID_CONTACT_US), &QAction::triggered, this, [this] { OpenWebPage("Web/Contact", QStringLiteral("contact.htm")); });
  connect(Action(ID_FAQ), &QAction::triggered, this, [this] { OpenWebPage("Web/Faq", QStringLiteral("faq.htm")); });
  connect(Action(ID_UPDATE), &QAction::triggered, this, &CMainFrame::StartUpdater);
  connect(Action(ID_ABOUT), &QAction::triggered, this, [this] { CAboutDlg(this).exec(); });
}

// Only indexes 0 to 3 are accepted; any other leaves size and style unchanged. Example: index 1
// sets 24 by 24 icons with the name under each.
void CMainFrame::ApplyToolbarSize(int index) {
  if (index < 0 || index > 3) return;
  toolbarSizeIndex_ = index;
  const int size = kToolbarIconSizes[index];
  toolBar_->setIconSize(QSize(size, size));
  // Tiny buttons show only their icons; the larger sizes show the name under it.
  toolBar_->setToolButtonStyle(index == 0 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
  RefreshCommandStates();
}

// Identifiers outside the theme range are ignored. The index is stored before the theme is
// applied, so a later ReapplyTheme restores the chosen theme.
void CMainFrame::ApplyThemeCommand(int id) {
  if (id < ID_THEME_FIRST || id > ID_THEME_LAST) return;
  themeIndex_ = id - ID_THEME_FIRST;
  ApplyTheme(themeIndex_);
  RefreshCommandStates();
}

// Only modes 4 to 7 are accepted. The matching action is checked here so the menu agrees when the
// mode is set from code, as the constructor does; e.g. mode 5 checks ID_VIEW_SMALL_ICONS.
void CMainFrame::SetViewMode(int mode) {
  if (mode < 4 || mode > 7) return;
  viewMode_ = mode;
  contentsListView_->SetViewMode(mode);
  const int ids[] = {ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS};
  Action(ids[mode - 4])->setChecked(true);
}

void CMainFrame::ToggleFolderBar() {
  // The splitter's first widget is the folder pane; isVisibleTo tests the pane's own state
  // relative to the splitter, so the toggle works even while the frame itself is hidden.
  QWidget* folders = splitter_->widget(0);
  folders->setVisible(!folders->isVisibleTo(splitter_));
  RefreshCommandStates();
}

void CMainFrame::ToggleProcessLog() {
  // Visibility is measured relative to the frame, for the same reason as the folder bar.
  logPane_->setVisible(!logPane_->isVisibleTo(this));
  RefreshCommandStates();
}

void CMainFrame::SaveProcessLog() {
  // An empty log asks nothing and writes nothing.
  if (processList_->rowCount() == 0) return;
  const QString path = MessageBoxes().AskSaveFileName(this, QStringLiteral("Text File (*.txt);;All Files (*)"),
                                                      QStringLiteral("Quorvel Retrova ver 1.0.1 Process Log.txt"),
                                                      QStringLiteral("txt"));
  // An empty path means the person cancelled the file dialog.
  if (path.isEmpty()) return;
  if (!processList_->SaveText(path)) {
    ShowBox(this, QStringLiteral("Error creating log file"), QStringLiteral("Error"), frontend::MessageIcon::Information);
  }
}

void CMainFrame::OnShowTips() {
  const QString path = AppDataFolder() + QStringLiteral("/stips.txt");
  const QFileInfo tips(path);
  // A missing tips file, or a directory by that name, silently shows nothing.
  if (!tips.exists() || tips.isDir()) return;
  CTipDlg(CTipDlg::ReadTips(path), this).exec();
}

CHelpWindow& CMainFrame::helpWindow() {
  // Made on first use with the frame as parent and reused afterwards.
  if (helpWindow_ == nullptr) helpWindow_ = new CHelpWindow(this);
  return *helpWindow_;
}

// Help is shown by the program itself: it must open on a machine without a
// web browser, and the pages are the program's own.
void CMainFrame::ShowHelp(const QUrl& page) { helpWindow().ShowUrl(page); }

void CMainFrame::OpenHelpPage(const QString& page) { helpWindow().ShowPage(page); }

// A configured web page goes to the browser; without one (or without a
// browser) the page of the same subject that comes with the program is shown.
void CMainFrame::OpenWebPage(const char* key, const QString& fallbackPage) {
  const QString configured = AppSettings().value(QString::fromLatin1(key)).toString();
  // An empty setting or a URL the browser does not open falls back to the bundled page.
  if (configured.isEmpty() || !openUrl(QUrl(configured))) OpenHelpPage(fallbackPage);
}

QString CMainFrame::UpdaterProgram() {
  const QString program = AppSettings().value(QStringLiteral("Update/Program")).toString();
  const QFileInfo info(program);
  // Empty when the setting is empty, names no file, or the file is not executable; otherwise its
  // absolute path.
  return !program.isEmpty() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

void CMainFrame::StartUpdater() {
  const QString program = UpdaterProgram();
  // Started detached, so the updater runs on its own and its result is not checked.
  if (!program.isEmpty()) QProcess::startDetached(program, {});
}

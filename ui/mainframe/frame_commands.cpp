// The frame's commands: their texts, prompts, keys and icons, the menus and
// the toolbar made from them, and every enabling rule in one place.
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>

#include "engine/session/session.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/icons.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/preview/preview_pane.h"
#include "ui/mainframe/process_list.h"
#include "ui/mainframe/settings.h"
#include "ui/mainframe/themes.h"

namespace {

// One row of the command table: CreateCommands turns each row into an action through AddCommand.
// The text may hold a tab followed by a key label for display, while keys holds the sequence that
// is actually bound; an empty keys string binds nothing.
struct CommandText {
  int id;
  const char* text;
  const char* icon;  // nullptr for radio items
  const char* prompt;  // status text, then after a line break the tooltip title
  const char* keys;
};

// Rows are looked up by id, not by position, so their order does not matter; the radio rows have
// no icon and take their check state from the action groups built in CreateCommands.
const CommandText kCommands[] = {
    {ID_RUN_WIZARD, "Run &Wizard\tCtrl + W", "wizard", "Click here to launch wizard\nWizard", "Ctrl+W"},
    {ID_OPEN_SCAN_INFO, "&Open Scan Information", "open-scan", "Opens Scan Information File\n Scan Information", "Ctrl+O"},
    {ID_SAVE_SCAN_INFO, "Save Scan &Information", "save-scan", "&Saves the scan information file\n Save Scan Info", "Ctrl+S"},
    {ID_IMAGE_FILE_PROCESSING, "Image File &Processing", "image-file", "Image Processing\n Open Image", "Ctrl+I"},
    {ID_EXIT, "E&xit", "exit", "", "Alt+F4"},
    {ID_FIND, "&Find", "find", "Finds specified files/folders\nFind", "Ctrl+F"},
    {ID_FIND_NEXT, "Find &Next", "find-next", "Finds next matching files/folders\nFind Next", "F3"},
    {ID_GOTO_PARENT, "&Goto Parent Folder", "goto-parent", "Accesses the parent folder of selected folder\nGoto Parent", "Ctrl+P"},
    {ID_SAVE_LOG, "Save &Process Log", "save-log", "Saves the contents of process  log window to text file.", ""},
    {ID_CLEAR_LOG, "Clear Process &Log", "clear-log", "Deletes the contents of Process log window", ""},
    {ID_SAVE_SELECTED, "&Save Selected Files", "save-selected", "Saves selected files/folders.\n Save Checked", "Ctrl+Shift+S"},
    {ID_SAVE_ALL, "Save &All Files", "save-all", "Saves all recovered data\nSave All", "Ctrl+Shift+A"},
    {ID_VIEW_STANDARD, "&Standard", "toolbar", "", ""},
    {ID_TOOLBAR_TINY, "Tiny", nullptr, "Displays toolbar window in 16x16 pixels", ""},
    {ID_TOOLBAR_SMALL, "Small ", nullptr, "Displays toolbar window in 24x24 pixels", ""},
    {ID_TOOLBAR_NORMAL, "Normal", nullptr, "Displays toolbar window in 32x32 pixels", ""},
    {ID_TOOLBAR_LARGE, "Large", nullptr, "Displays toolbar window in 48x48 pixels", ""},
    {ID_PROCESS_LOG, "&Process Log", "process-log", "Displays information of currently running process", ""},
    {ID_FOLDER_BAR, "&Folder Bar", "folder-bar", "Show or hide the Folder Window\nToggle Folder View", ""},
    {ID_PREVIEW_PANE, "Pre&view Pane", "preview", "Shows what the selected file holds before it is saved\nPreview", ""},
    {ID_VIEW_LARGE_ICONS, "&Large Icons", "view-large", "Displays item using large icon in view window.", ""},
    {ID_VIEW_SMALL_ICONS, "Small &Icons", "view-small", "Displays items using small icons in list window.", ""},
    {ID_VIEW_LIST, "Li&st", "view-list", "Displays items in a list", ""},
    {ID_VIEW_DETAILS, "&Details", "view-details", "Displays information about each item in the window", ""},
    {ID_HELP_CONTENTS, "&Contents", "help", "Lists help topics\n Help", "F1"},
    {ID_TIP_OF_THE_DAY, "&Tip of the Day", "tip", "", ""},
    {ID_FEATURES, "&Software Features", "features", "", ""},
    {ID_CONTACT_US, "Contact &Us", "contact", "", ""},
    {ID_FAQ, "FA&Q", "faq", "", ""},
    {ID_UPDATE, "U&pdate", "update", "Check software updates\nUpdate", ""},
    {ID_ABOUT, "&About", "about", "", "Ctrl+B"},
    {ID_CLEAR_FIND, "Clear Find Highlight", nullptr, "", "Esc"},
};

// Indexed by theme index, in step with ThemeName(index) and the action id ID_THEME_FIRST + index.
const char* const kThemePrompts[kThemeCount] = {
    "Applies Office 2000 theme to application window.", "Applies Office XP theme to application window.",
    "Applies Office 2003 theme to application window.", "Applies Native XP theme to application window.",
    "Applies Whidbey theme to application window.",     "Applies Office 2007 theme to application window.",
    "Applies Ribbon theme to application window.",
};

}  // namespace

// Creates an action owned by the frame with its id in both data and object name. The prompt's part
// before the first newline becomes the status tip; the part after it, trimmed, becomes tooltip and
// icon text, or else the label, which is the text before any tab with every ampersand removed.
// Example: "Find &Next" with "Finds next matching files/folders\nFind Next" gives tooltip "Find
// Next"; "Li&st" with a prompt lacking a newline gives tooltip "List". An empty prompt gives an
// empty status tip and the label as tooltip.
QAction* CMainFrame::AddCommand(int id, const QString& text, const char* icon, const QString& prompt) {
  auto* action = new QAction(text, this);
  action->setObjectName(QStringLiteral("command%1").arg(id));
  action->setData(id);
  if (icon != nullptr) action->setIcon(AppIcon(icon));
  const QStringList parts = prompt.split(QLatin1Char('\n'));
  action->setStatusTip(parts.first());
  QString label = text.section(QLatin1Char('\t'), 0, 0);
  label.remove(QLatin1Char('&'));
  action->setToolTip(parts.size() > 1 ? parts.at(1).trimmed() : label);
  action->setIconText(parts.size() > 1 ? parts.at(1).trimmed() : label);
  // A later command with the same id replaces the earlier one in the map, and Action then returns
  // the later one.
  actions_.insert(id, action);
  return action;
}

void CMainFrame::CreateCommands() {
  for (const CommandText& command : kCommands) {
    QAction* action = AddCommand(command.id, QString::fromLatin1(command.text), command.icon,
                                 QString::fromLatin1(command.prompt));
    // The menu shows the key in its own column; the text keeps only the name.
    action->setText(action->text().section(QLatin1Char('\t'), 0, 0));
    // The "Ctrl + W" label in the text is never parsed; only the keys field is bound as a
    // shortcut.
    if (*command.keys != '\0') action->setShortcut(QKeySequence(QString::fromLatin1(command.keys)));
  }
  // The Exit key then works in any window of the application, not only while the frame has focus.
  Action(ID_EXIT)->setShortcutContext(Qt::ApplicationShortcut);
  // Clear Find appears in no menu or toolbar; adding it to the frame is what lets Esc reach it.
  addAction(Action(ID_CLEAR_FIND));
  sizeGroup_ = new QActionGroup(this);
  // The loop assumes the four toolbar size ids are consecutive from Tiny to Large; the exclusive
  // group keeps exactly one checked.
  for (int id = ID_TOOLBAR_TINY; id <= ID_TOOLBAR_LARGE; ++id) sizeGroup_->addAction(Action(id))->setCheckable(true);
  viewGroup_ = new QActionGroup(this);
  for (int id : {ID_VIEW_LARGE_ICONS, ID_VIEW_SMALL_ICONS, ID_VIEW_LIST, ID_VIEW_DETAILS}) {
    viewGroup_->addAction(Action(id))->setCheckable(true);
  }
  themeGroup_ = new QActionGroup(this);
  // Theme commands are made here rather than from the table, one per theme index, with ids
  // counting up from ID_THEME_FIRST.
  for (int index = 0; index < kThemeCount; ++index) {
    QAction* theme = AddCommand(ID_THEME_FIRST + index, ThemeName(index), nullptr, QString::fromLatin1(kThemePrompts[index]));
    themeGroup_->addAction(theme)->setCheckable(true);
  }
  // These four show whether their pane is visible; RefreshCommandStates sets the checks from the
  // actual widgets.
  for (int id : {ID_VIEW_STANDARD, ID_PROCESS_LOG, ID_FOLDER_BAR, ID_PREVIEW_PANE}) Action(id)->setCheckable(true);
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(Action(ID_RUN_WIZARD));
  file->addSeparator();
  file->addActions({Action(ID_OPEN_SCAN_INFO), Action(ID_SAVE_SCAN_INFO)});
  file->addSeparator();
  file->addAction(Action(ID_IMAGE_FILE_PROCESSING));
  file->addSeparator();
  file->addAction(Action(ID_EXIT));
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->addActions({Action(ID_FIND), Action(ID_FIND_NEXT)});
  tools->addSeparator();
  tools->addAction(Action(ID_GOTO_PARENT));
  tools->addSeparator();
  tools->addActions({Action(ID_SAVE_LOG), Action(ID_CLEAR_LOG)});
  tools->addSeparator();
  tools->addActions({Action(ID_SAVE_SELECTED), Action(ID_SAVE_ALL)});
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  QMenu* toolBars = view->addMenu(QStringLiteral("&Tool Bar"));
  toolBars->addAction(Action(ID_VIEW_STANDARD));
  toolBars->addSeparator();
  toolBars->addActions(sizeGroup_->actions());
  QMenu* themes = view->addMenu(AppIcon("theme"), QStringLiteral("T&heme"));
  themes->addActions(themeGroup_->actions());
  view->addActions({Action(ID_PROCESS_LOG), Action(ID_FOLDER_BAR), Action(ID_PREVIEW_PANE)});
  view->addSeparator();
  view->addActions(viewGroup_->actions());
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(Action(ID_HELP_CONTENTS));
  help->addSeparator();
  help->addAction(Action(ID_TIP_OF_THE_DAY));
  help->addSeparator();
  help->addActions({Action(ID_FEATURES), Action(ID_CONTACT_US), Action(ID_FAQ)});
  help->addSeparator();
  help->addAction(Action(ID_UPDATE));
  help->addSeparator();
  help->addAction(Action(ID_ABOUT));
  // Enabling rules are evaluated each time a menu opens rather than kept current all the time.
  for (QMenu* menu : {file, tools, view, help}) connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
}

void CMainFrame::CreateToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName(QStringLiteral("Standard"));
  toolBar_->setMovable(true);
  toolBar_->addAction(Action(ID_RUN_WIZARD));
  toolBar_->addSeparator();
  toolBar_->addActions({Action(ID_FIND), Action(ID_FIND_NEXT)});
  toolBar_->addSeparator();
  toolBar_->addActions({Action(ID_SAVE_ALL), Action(ID_SAVE_SELECTED)});
  toolBar_->addSeparator();
  toolBar_->addAction(Action(ID_GOTO_PARENT));
  toolBar_->addSeparator();
  toolBar_->addAction(Action(ID_UPDATE));
  toolBar_->addSeparator();
  toolBar_->addAction(Action(ID_HELP_CONTENTS));
  // The toolbar's buttons are refreshed when it is shown again, since menus may not have opened in
  // the meantime.
  connect(toolBar_, &QToolBar::visibilityChanged, this, &CMainFrame::RefreshCommandStates);
}

// Returns nullptr for an id that AddCommand never registered.
QAction* CMainFrame::Action(int id) const { return actions_.value(id, nullptr); }

// Saving needs a root node with at least one child and a root check-state hook. Save All asks for
// a fully checked root; Save Selected accepts a partly checked one too, so ticking one file among
// ten enables only Save Selected.
bool CMainFrame::CanSaveFiles(bool all) const {
  const NODE* root = session.itemRoot;
  if (root == nullptr || root->child == nullptr || !hooks_.rootCheckState) return false;
  const Qt::CheckState state = hooks_.rootCheckState();
  return all ? state == Qt::Checked : state != Qt::Unchecked;
}

// Each command is enabled only when its hook is set and its own condition holds; Find and Find
// Next also stay off while an operation runs.
void CMainFrame::RefreshCommandStates() {
  const bool running = runner_->IsRunning();
  const auto available = [](const auto& hook) { return static_cast<bool>(hook); };
  Action(ID_RUN_WIZARD)->setEnabled(available(hooks_.runWizard));
  Action(ID_OPEN_SCAN_INFO)->setEnabled(available(hooks_.openScanInfo));
  // Saving scan information also needs unsaved changes, as recorded in scanInfoDirty_.
  Action(ID_SAVE_SCAN_INFO)->setEnabled(available(hooks_.saveScanInfo) && scanInfoDirty_);
  Action(ID_IMAGE_FILE_PROCESSING)->setEnabled(available(hooks_.imageFileProcessing));
  Action(ID_FIND)->setEnabled(available(hooks_.find) && !running && FolderTreeHasItems());
  // Find Next needs an earlier Find result; a findCursor of -1 means there is none.
  Action(ID_FIND_NEXT)->setEnabled(available(hooks_.findNext) && !running && findCursor != -1);
  Action(ID_GOTO_PARENT)->setEnabled(available(hooks_.gotoParentFolder));
  // Both log commands need at least one row in the process list.
  Action(ID_SAVE_LOG)->setEnabled(processList_ != nullptr && processList_->rowCount() > 0);
  Action(ID_CLEAR_LOG)->setEnabled(processList_ != nullptr && processList_->rowCount() > 0);
  Action(ID_SAVE_SELECTED)->setEnabled(available(hooks_.saveSelectedFiles) && CanSaveFiles(false));
  Action(ID_SAVE_ALL)->setEnabled(available(hooks_.saveAllFiles) && CanSaveFiles(true));
  Action(ID_CLEAR_FIND)->setEnabled(available(hooks_.clearFindHighlight));
  // Update is enabled only when UpdaterProgram returns a non-empty path.
  Action(ID_UPDATE)->setEnabled(!UpdaterProgram().isEmpty());
  // isVisibleTo(this) reflects whether the user hid the part, even before the frame itself is
  // shown.
  if (toolBar_ != nullptr) Action(ID_VIEW_STANDARD)->setChecked(toolBar_->isVisibleTo(this));
  if (logPane_ != nullptr) Action(ID_PROCESS_LOG)->setChecked(logPane_->isVisibleTo(this));
  // Widget 0 of the splitter is the folder tree view, added first in CreateClient.
  if (splitter_ != nullptr) Action(ID_FOLDER_BAR)->setChecked(splitter_->widget(0)->isVisibleTo(splitter_));
  if (previewPane_ != nullptr) Action(ID_PREVIEW_PANE)->setChecked(previewPane_->isVisibleTo(splitter_));
  // The stored size index 0 to 3 picks Tiny to Large by offset; the exclusive group then unchecks
  // the rest.
  Action(ID_TOOLBAR_TINY + toolbarSizeIndex_)->setChecked(true);
  Action(ID_THEME_FIRST + themeIndex_)->setChecked(true);
  // The save hint depends on the same root check state as the save commands, so it is refreshed
  // with them.
  if (saveHint_ != nullptr) UpdateSaveHint();
}

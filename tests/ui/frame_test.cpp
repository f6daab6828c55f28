// The main window's commands: enabling rules, closing, toolbar sizes, panes,
// view modes and the Run Wizard dispatch.
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "tests/ui/support/fake_engine.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/help_window.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"
#include "ui/mainframe/settings.h"
#include "ui/runner/thread_controller_dialog.h"

namespace {

// The colour of a menu item's text: of the pixels in its area, the one
// farthest in lightness from the item's background (its corner pixel).
QColor InkOf(const QImage& picture, const QRect& area) {
  // The background is sampled 2 pixels in from the area's right edge, at its middle row. On a tie
  // in lightness the first pixel found is kept. If the whole area is one colour, the background
  // itself is returned.
  const QColor background = picture.pixelColor(area.right() - 2, area.center().y());
  QColor ink = background;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      if (std::abs(pixel.lightness() - background.lightness()) > std::abs(ink.lightness() - background.lightness())) ink = pixel;
    }
  }
  return ink;
}

// What the enabling rules look at, set row by row.
struct BrowserState {
  // The hooks built in AllHooks read this field and root through a reference, so a change to them
  // shows at the next refresh of the command states.
  bool treeHasItems = false;
  Qt::CheckState root = Qt::Unchecked;
};

// Sets every command hook so that no command is disabled for lack of one. The hooks capture state,
// saves and saveSucceeds by reference, so these must outlive the frame; here they are FrameTest
// fields. The Run Wizard hook returns an empty optional, which means the wizard was cancelled. The
// save hook counts its calls and returns saveSucceeds.
FrameHooks AllHooks(BrowserState& state, int& saves, bool& saveSucceeds) {
  FrameHooks hooks;
  const auto nothing = [](CMainFrame&) {};
  hooks.openScanInfo = hooks.imageFileProcessing = hooks.find = hooks.findNext = nothing;
  hooks.gotoParentFolder = hooks.saveSelectedFiles = hooks.saveAllFiles = hooks.clearFindHighlight = nothing;
  hooks.runWizard = [](CMainFrame&) { return std::optional<WizardOutcome>(); };
  hooks.saveScanInfo = [&](CMainFrame&) {
    ++saves;
    return saveSucceeds;
  };
  hooks.folderTreeHasItems = [&] { return state.treeHasItems; };
  hooks.rootCheckState = [&] { return state.root; };
  return hooks;
}

}  // namespace

class FrameTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScriptedMessageBoxes> boxes;
  BrowserState state;
  int saves = 0;
  bool saveSucceeds = true;
  std::unique_ptr<FakeOperation> op;
  std::unique_ptr<CMainFrame> frame;

 private slots:
  void init() {
    // The scripted boxes are made before the frame, so any message box the frame shows is scripted
    // from the start.
    boxes = std::make_unique<ScriptedMessageBoxes>();
    state = {};
    saves = 0;
    saveSucceeds = true;
    op = std::make_unique<FakeOperation>();
    frame = std::make_unique<CMainFrame>(AllHooks(state, saves, saveSucceeds), FakeEntryPoints(*op));
    frame->show();
  }

  void cleanup() {
    // The teardown runs in reverse order: the frame goes first, then the engine state is reset,
    // and the boxes are dropped last.
    frame.reset();
    ResetEngine();
    boxes.reset();
  }

  void commandsFollowTheirEnablingRules_data() {
    QTest::addColumn<int>("command");
    // In the root column, 0, 1 and 2 are Qt::Unchecked, PartiallyChecked and Checked. A findCursor
    // of -1 means there is no cursor, and 0 is a valid one.
    QTest::addColumn<bool>("tree");        // an item tree with a child exists
    QTest::addColumn<bool>("treeItems");   // the folder tree shows items
    QTest::addColumn<int>("root");         // check state of "Root"
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<int>("findCursor");
    QTest::addColumn<int>("logRows");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Save Scan Information, clean") << int{ID_SAVE_SCAN_INFO} << false << false << 0 << false << -1 << 0 << false;
    QTest::newRow("Save Scan Information, dirty") << int{ID_SAVE_SCAN_INFO} << false << false << 0 << true << -1 << 0 << true;
    QTest::newRow("Find, empty tree") << int{ID_FIND} << false << false << 0 << false << -1 << 0 << false;
    QTest::newRow("Find, tree with items") << int{ID_FIND} << true << true << 0 << false << -1 << 0 << true;
    QTest::newRow("Find Next, no cursor") << int{ID_FIND_NEXT} << true << true << 0 << false << -1 << 0 << false;
    QTest::newRow("Find Next, cursor") << int{ID_FIND_NEXT} << true << true << 0 << false << 0 << 0 << true;
    QTest::newRow("Save Process Log, empty") << int{ID_SAVE_LOG} << false << false << 0 << false << -1 << 0 << false;
    QTest::newRow("Save Process Log, one row") << int{ID_SAVE_LOG} << false << false << 0 << false << -1 << 1 << true;
    QTest::newRow("Clear Process Log, empty") << int{ID_CLEAR_LOG} << false << false << 0 << false << -1 << 0 << false;
    QTest::newRow("Clear Process Log, rows") << int{ID_CLEAR_LOG} << false << false << 0 << false << -1 << 2 << true;
    // Root is checked here, yet the command stays disabled without a tree. Save Selected accepts a
    // partly checked root, while Save All needs it fully checked.
    QTest::newRow("Save Selected, no tree") << int{ID_SAVE_SELECTED} << false << false << 2 << false << -1 << 0 << false;
    QTest::newRow("Save Selected, unchecked") << int{ID_SAVE_SELECTED} << true << true << 0 << false << -1 << 0 << false;
    QTest::newRow("Save Selected, partly") << int{ID_SAVE_SELECTED} << true << true << 1 << false << -1 << 0 << true;
    QTest::newRow("Save Selected, checked") << int{ID_SAVE_SELECTED} << true << true << 2 << false << -1 << 0 << true;
    QTest::newRow("Save All, partly") << int{ID_SAVE_ALL} << true << true << 1 << false << -1 << 0 << false;
    QTest::newRow("Save All, checked") << int{ID_SAVE_ALL} << true << true << 2 << false << -1 << 0 << true;
    QTest::newRow("Save All, no tree") << int{ID_SAVE_ALL} << false << false << 2 << false << -1 << 0 << false;
    // Each command in this list is expected to be enabled with no tree, no log rows and nothing
    // unsaved. Each row is named by the command's number.
    for (int always : {ID_RUN_WIZARD, ID_OPEN_SCAN_INFO, ID_IMAGE_FILE_PROCESSING, ID_EXIT, ID_GOTO_PARENT, ID_VIEW_STANDARD,
                       ID_PROCESS_LOG, ID_FOLDER_BAR, ID_VIEW_DETAILS, ID_HELP_CONTENTS, ID_TIP_OF_THE_DAY, ID_ABOUT,
                       ID_FAQ, ID_TOOLBAR_LARGE, ID_THEME_FIRST}) {
      QTest::newRow(qPrintable(QStringLiteral("always %1").arg(always))) << always << false << false << 0 << false << -1 << 0 << true;
    }
  }

  void commandsFollowTheirEnablingRules() {
    QFETCH(int, command);
    QFETCH(bool, tree);
    QFETCH(bool, treeItems);
    QFETCH(int, root);
    QFETCH(bool, dirty);
    QFETCH(int, findCursor);
    QFETCH(int, logRows);
    QFETCH(bool, enabled);
    if (tree) session.itemRoot = CreateRootAndLost(5);
    state.treeHasItems = treeItems;
    state.root = Qt::CheckState(root);
    frame->SetScanInfoDirty(dirty);
    frame->findCursor = findCursor;
    LOGENTRY entry{QStringLiteral("Selected a"), QStringLiteral("b"), {}, LOG_STARTED};
    for (int row = 0; row < logRows; ++row) frame->AppendLogRow(entry);
    // The state was set directly instead of through commands, so the enabled states are recomputed
    // before they are read.
    frame->RefreshCommandStates();
    QCOMPARE(frame->Action(command)->isEnabled(), enabled);
  }

  void commandsWithoutTheirPartAreDisabled() {
    FrameHooks none;
    // The default FrameHooks sets no hooks. The commands that rely on one end up disabled, while
    // Help Contents stays enabled.
    CMainFrame bare(none, EngineEntryPoints{});
    for (int id : {ID_RUN_WIZARD, ID_OPEN_SCAN_INFO, ID_IMAGE_FILE_PROCESSING, ID_FIND, ID_SAVE_ALL, ID_UPDATE}) {
      QVERIFY2(!bare.Action(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    QVERIFY(bare.Action(ID_HELP_CONTENTS)->isEnabled());
  }

  void closingAsksWhetherToSaveScanInformation_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveSucceeds");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saves");
    QTest::newRow("Yes") << int(BoxAnswer::Yes) << true << true << 1;
    // The person answers Yes, but the save fails. The save is attempted once, and the window stays
    // open.
    QTest::newRow("Yes, save cancelled") << int(BoxAnswer::Yes) << false << false << 1;
    QTest::newRow("No") << int(BoxAnswer::No) << true << true << 0;
    QTest::newRow("Cancel") << int(BoxAnswer::Cancel) << true << false << 0;
  }

  void closingAsksWhetherToSaveScanInformation() {
    QFETCH(int, answer);
    QFETCH(bool, saveSucceeds);
    QFETCH(bool, closes);
    QFETCH(int, saves);
    this->saveSucceeds = saveSucceeds;
    session.itemRoot = CreateRootAndLost(5);
    frame->SetScanInfoDirty(true);
    // The box is scripted to give this one answer to the question that close() brings.
    boxes->answers = {BoxAnswer(answer)};
    QCOMPARE(frame->close(), closes);
    QCOMPARE(boxes->shown.size(), std::size_t{1});
    QCOMPARE(boxes->shown[0].text, QStringLiteral("Do you want to save scan information?"));
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(boxes->shown[0].buttons, BoxButtons::YesNoCancel);
    QCOMPARE(this->saves, saves);
    QCOMPARE(frame->isVisible(), !closes);
    QCOMPARE(session.itemRoot == nullptr, closes);  // the tree is freed only when the window goes
  }

  // Nothing unsaved, or flagged but without a tree (the scan left none): no
  // question, which could only end in "There is no scan to save.".
  void closingWithoutUnsavedScanAsksNothing() {
    // No tree is created here, so even a dirty flag brings no question. The frame is shown again
    // on each pass because the first close hid it.
    for (bool dirty : {false, true}) {
      frame->show();
      frame->SetScanInfoDirty(dirty);
      QVERIFY(frame->close());
      QVERIFY(boxes->shown.empty());
    }
  }

  void toolbarSizesAndTheirRadioMark() {
    QToolBar& bar = frame->standardToolBar();
    QCOMPARE(bar.iconSize(), QSize(32, 32));
    QVERIFY(frame->Action(ID_TOOLBAR_NORMAL)->isChecked());
    // Index 0 to 3 counts up from ID_TOOLBAR_TINY, and the sizes map to 16, 24, 32 and 48 pixels.
    // Normal, index 2, gives the 32 seen at start.
    const int sizes[] = {16, 24, 32, 48};
    for (int index = 0; index < 4; ++index) {
      frame->Action(ID_TOOLBAR_TINY + index)->trigger();
      QCOMPARE(bar.iconSize(), QSize(sizes[index], sizes[index]));
      QCOMPARE(frame->toolbarSizeIndex(), index);
      QVERIFY(frame->Action(ID_TOOLBAR_TINY + index)->isChecked());
    }
    // The text is checked exactly, with its trailing space.
    QCOMPARE(frame->Action(ID_TOOLBAR_SMALL)->text(), QStringLiteral("Small "));
  }

  void theToolbarAlwaysStartsAtNormal() {
    frame->Action(ID_TOOLBAR_LARGE)->trigger();
    frame->Action(ID_VIEW_STANDARD)->trigger();  // hidden, and remembered
    // Closing the window stores its settings, and the new frame reads them back through
    // RestoreSettings.
    QVERIFY(frame->close());
    CMainFrame next(FrameHooks{}, EngineEntryPoints{});
    next.RestoreSettings();
    // The toolbar size comes back as Normal, but the hidden state is restored.
    QCOMPARE(next.standardToolBar().iconSize(), QSize(32, 32));
    QVERIFY(!next.standardToolBar().isVisibleTo(&next));
    QVERIFY(!next.Action(ID_VIEW_STANDARD)->isChecked());
    // Removing the "CommandBars" key keeps the hidden toolbar from reaching later tests.
    AppSettings().remove(QStringLiteral("CommandBars"));
  }

  void standardToolbarToggles() {
    frame->Action(ID_VIEW_STANDARD)->trigger();
    QVERIFY(!frame->standardToolBar().isVisible());
    QVERIFY(!frame->Action(ID_VIEW_STANDARD)->isChecked());
    frame->Action(ID_VIEW_STANDARD)->trigger();
    QVERIFY(frame->standardToolBar().isVisible());
    QVERIFY(frame->Action(ID_VIEW_STANDARD)->isChecked());
  }

  void folderBarHidesAndShowsTheFolderTree() {
    QSplitter& splitter = frame->splitter();
    QVERIFY(frame->Action(ID_FOLDER_BAR)->isChecked());
    frame->Action(ID_FOLDER_BAR)->trigger();
    // Only the first splitter pane is hidden; the second stays visible.
    QVERIFY(!splitter.widget(0)->isVisible());
    QVERIFY(splitter.widget(1)->isVisible());
    QVERIFY(!frame->Action(ID_FOLDER_BAR)->isChecked());
    frame->Action(ID_FOLDER_BAR)->trigger();
    QVERIFY(splitter.widget(0)->isVisible());
    QVERIFY(frame->Action(ID_FOLDER_BAR)->isChecked());
  }

  void processLogPaneTogglesAndReappearsForANewEntry() {
    QDockWidget& pane = frame->processLogPane();
    QCOMPARE(pane.windowTitle(), QStringLiteral("Process Log"));
    QVERIFY(pane.isVisible());
    frame->Action(ID_PROCESS_LOG)->trigger();
    QVERIFY(!pane.isVisible());
    QVERIFY(!frame->Action(ID_PROCESS_LOG)->isChecked());
    LOGENTRY entry{QStringLiteral("Saving all data."), QStringLiteral("Process started"), {}, LOG_STARTED};
    frame->AppendLogRow(entry);  // rows sent while hidden are kept
    QVERIFY(!pane.isVisible());
    frame->ShowLogEntry(entry);  // WM_LOG_ENTRY shows the pane
    QVERIFY(pane.isVisible());
    QVERIFY(frame->Action(ID_PROCESS_LOG)->isChecked());
    // There are two rows: one appended while the pane was hidden, and one added by ShowLogEntry.
    QCOMPARE(frame->processList().rowCount(), 2);
  }

  void viewModesSetTheContentsList_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("listMode");
    QTest::addColumn<int>("flow");
    QTest::newRow("Large Icons") << int{ID_VIEW_LARGE_ICONS} << 4 << int(QListView::IconMode) << int(QListView::LeftToRight);
    QTest::newRow("Small Icons") << int{ID_VIEW_SMALL_ICONS} << 5 << int(QListView::ListMode) << int(QListView::LeftToRight);
    QTest::newRow("List") << int{ID_VIEW_LIST} << 6 << int(QListView::ListMode) << int(QListView::TopToBottom);
    // Details uses the list control, not the icon list, so it has no list mode or flow to check
    // (-1).
    QTest::newRow("Details") << int{ID_VIEW_DETAILS} << 7 << -1 << -1;
  }

  void viewModesSetTheContentsList() {
    QFETCH(int, command);
    QFETCH(int, mode);
    QFETCH(int, listMode);
    QFETCH(int, flow);
    if (command == ID_VIEW_DETAILS) frame->Action(ID_VIEW_LIST)->trigger();  // leave the start-up mode first
    frame->Action(command)->trigger();
    QCOMPARE(frame->viewMode(), mode);
    CTXtndListView& list = frame->contentsList();
    QCOMPARE(list.viewMode(), mode);
    if (command == ID_VIEW_DETAILS) {
      // Details switches to the list control. Every other mode uses the icon list, with the mode
      // and flow from its row, and with wrapping on.
      QCOMPARE(&list.activeCtrl(), static_cast<QAbstractItemView*>(&list.listCtrl()));
    } else {
      QCOMPARE(&list.activeCtrl(), static_cast<QAbstractItemView*>(&list.iconListCtrl()));
      QCOMPARE(int(list.iconListCtrl().viewMode()), listMode);
      QCOMPARE(int(list.iconListCtrl().flow()), flow);
      QVERIFY(list.iconListCtrl().isWrapping());
    }
    QVERIFY(frame->Action(command)->isChecked());
  }

  void themesCarryTheirRadioMarkAndSurviveAnOperation() {
    // The frame starts with theme index 2.
    QCOMPARE(frame->themeIndex(), 2);
    frame->Action(ID_THEME_FIRST + 6)->trigger();
    QCOMPARE(frame->themeIndex(), 6);
    QVERIFY(frame->Action(ID_THEME_FIRST + 6)->isChecked());
    QCOMPARE(frame->Action(ID_THEME_FIRST)->statusTip(), QStringLiteral("Applies Office 2000 theme to application window."));
    frame->runner().currentLogEntry = std::make_unique<LOGENTRY>();
    // The theme must survive the operation both as the index and as the radio mark on the menu
    // item.
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    QCOMPARE(frame->themeIndex(), 6);
    QVERIFY(frame->Action(ID_THEME_FIRST + 6)->isChecked());
  }

  // In every theme a disabled menu item is drawn in a colour plainly apart
  // from an enabled one's.
  void disabledMenuItemsLookDisabledInEveryTheme() {
    QMenu menu;
    // The two items share their text, so only their enabled state tells them apart.
    QAction* enabled = menu.addAction(QStringLiteral("Save Scan Information"));
    QAction* disabled = menu.addAction(QStringLiteral("Save Scan Information"));
    disabled->setEnabled(false);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    for (int theme = ID_THEME_FIRST; theme <= ID_THEME_LAST; ++theme) {
      frame->ApplyThemeCommand(theme);
      // The short wait gives the menu time to repaint in the new theme before it is grabbed.
      QTest::qWait(20);
      const QImage picture = menu.grab().toImage();
      const QColor enabledInk = InkOf(picture, menu.actionGeometry(enabled));
      const QColor disabledInk = InkOf(picture, menu.actionGeometry(disabled));
      // The two text colours must differ by at least 60 in lightness, on the 0–255 scale of
      // QColor::lightness.
      QVERIFY2(std::abs(enabledInk.lightness() - disabledInk.lightness()) >= 60,
               qPrintable(QStringLiteral("theme %1: %2 against %3").arg(theme).arg(enabledInk.name(), disabledInk.name())));
    }
    // The test goes back to theme index 2, the one the frame starts with.
    frame->ApplyThemeCommand(ID_THEME_FIRST + 2);
  }

  void runWizardStartsTheOperationOfTheChosenMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("earlierTree");
    // The value -1 is read back when scanVolume was never called. Deleted File Recovery scans with
    // flag 0, and the other two scan modes with flag 1. Only Advanced File Recovery has the
    // physical drive flag set while the worker scans.
    QTest::addColumn<int>("scanFlag");   // -1: no scan
    QTest::addColumn<bool>("physical");  // seen by the worker
    QTest::addColumn<bool>("dirty");
    QTest::newRow("Deleted File Recovery") << int{MODE_DELETED_FILE_RECOVERY} << false << 0 << false << true;
    QTest::newRow("Format Recovery") << int{MODE_FORMAT_RECOVERY} << false << 1 << false << true;
    QTest::newRow("Advanced File Recovery") << int{MODE_ADVANCED_FILE_RECOVERY} << false << 1 << true << true;
    QTest::newRow("Create Image, no scan") << int{MODE_CREATE_IMAGE} << false << -1 << false << false;
    QTest::newRow("Create Image after a scan") << int{MODE_CREATE_IMAGE} << true << -1 << false << true;
  }

  void runWizardStartsTheOperationOfTheChosenMode() {
    QFETCH(int, mode);
    QFETCH(bool, earlierTree);
    QFETCH(int, scanFlag);
    QFETCH(bool, physical);
    QFETCH(bool, dirty);
    if (earlierTree) session.itemRoot = CreateRootAndLost(5);
    std::u16string imagePath;
    bool physicalSeen = false;
    EngineEntryPoints calls = FakeEntryPoints(*op);
    // The physical drive flag is read inside the scan call, so the value seen is the one present
    // while the operation runs. The lambda reaches the frame through the field, so it uses the
    // frame built further down.
    calls.scanVolume = [&](int flag) {
      op->lastScanFlag = flag;
      physicalSeen = frame->runner().physicalDriveFlag.load();
      return 1;
    };
    calls.createDriveImage = [&](const std::u16string& path, const IMAGINGCHOICE&, IMAGERESULT&) {
      imagePath = path;
      return 1;
    };
    // This sets the entry points on the frame made by init. That frame is then replaced with one
    // built from the same entry points and these hooks.
    frame->runner().SetEngineEntryPoints(calls);
    FrameHooks hooks = AllHooks(state, saves, saveSucceeds);
    // What runs after the operation sees it ended (Create Image gives an
    // earlier source back there).
    int afterCalls = 0;
    bool operationRanFirst = false;
    const auto after = [&] {
      ++afterCalls;
      operationRanFirst = op->lastScanFlag.load() != -1 || !imagePath.empty();
    };
    // The hook copies mode and after, but after itself captures locals by reference. This works
    // because the checks below run only after trigger() has returned with the operation done.
    hooks.runWizard = [mode, after](CMainFrame&) {
      WizardOutcome outcome;
      outcome.afterOperation = after;
      outcome.mode = mode;
      outcome.logEntry = std::make_unique<LOGENTRY>();
      outcome.logEntry->processName = QStringLiteral("Selected sdb1");
      outcome.imageFolder = QStringLiteral("/media/backup");
      outcome.imageFileName = QStringLiteral("sdb1.qvi");
      return std::optional<WizardOutcome>(std::move(outcome));
    };
    frame = std::make_unique<CMainFrame>(hooks, calls);
    // A non-negative cursor is set so the reset to -1 below can be seen.
    frame->findCursor = 4;
    frame->Action(ID_RUN_WIZARD)->trigger();
    QCOMPARE(op->lastScanFlag.load(), scanFlag);
    QCOMPARE(physicalSeen, physical);
    QCOMPARE(frame->scanInfoDirty(), dirty);
    QCOMPARE(frame->Action(ID_SAVE_SCAN_INFO)->isEnabled(), dirty);
    // The image path is the wizard's folder joined to its file name with "/", and it is used only
    // by Create Image.
    QCOMPARE(QString::fromStdU16String(imagePath), mode == MODE_CREATE_IMAGE ? QStringLiteral("/media/backup/sdb1.qvi") : QString());
    QCOMPARE(frame->findCursor, -1);  // the folder tree stayed empty
    // Create Image shows exactly one message box; the scan modes show none.
    QCOMPARE(boxes->shown.size(), std::size_t(mode == MODE_CREATE_IMAGE ? 1 : 0));
    QCOMPARE(afterCalls, 1);
    // After the operation, the hook saw either a recorded scan flag or an image path, so it ran
    // after the operation.
    QVERIFY(operationRanFirst);
  }

  // On a machine without a web browser help opens in the program's own
  // window: the contents page, its links, Back and the Contents button.
  void helpOpensWithoutABrowser() {
    QList<QUrl> opened;
    frame->openUrl = [&](const QUrl& url) {
      opened << url;
      // Returning false reports that no browser opened the address, so help falls back to its own
      // window.
      return false;  // no browser
    };
    frame->show();
    frame->Action(ID_HELP_CONTENTS)->trigger();
    CHelpWindow& help = frame->helpWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QTextBrowser& browser = help.browser();
    QVERIFY(browser.source().toLocalFile().endsWith(QStringLiteral("/help/index.htm")));
    QVERIFY(browser.toPlainText().contains(QStringLiteral("Getting started")));
    QCOMPARE(help.windowTitle(), QStringLiteral("Quorvel Retrova Help"));
    // Every page's title names the help once.
    for (const QFileInfo& page : QDir(QFileInfo(browser.source().toLocalFile()).absolutePath())
                                     .entryInfoList({QStringLiteral("*.htm")})) {
      help.ShowPage(page.fileName());
      QCOMPARE(help.windowTitle().count(QStringLiteral("Quorvel Retrova Help")), 1);
    }
    help.ShowPage(QStringLiteral("index.htm"));

    // Tab to the second link of the page header (the wizard page) and follow it.
    browser.setFocus();
    // Two Tabs move to the second link in the header, and Return follows it. Navigation may be
    // deferred, so the page change is waited for.
    QTest::keyClick(&browser, Qt::Key_Tab);
    QTest::keyClick(&browser, Qt::Key_Tab);
    QTest::keyClick(&browser, Qt::Key_Return);
    QTRY_VERIFY(browser.source().toLocalFile().endsWith(QStringLiteral("/help/retrovawizard.htm")));
    QVERIFY(browser.toPlainText().contains(QStringLiteral("Deleted File Recovery")));
    browser.backward();
    QVERIFY(browser.source().toLocalFile().endsWith(QStringLiteral("/help/index.htm")));

    // The header keeps its dark plain background under the white title.
    const QImage page = browser.viewport()->grab().toImage();
    // The pixel 30 pixels from the right edge and 8 down must have a lightness below 100 out of
    // 255, which means it is dark.
    QVERIFY2(page.pixelColor(page.width() - 30, 8).lightness() < 100, qPrintable(page.pixelColor(page.width() - 30, 8).name()));

    // Web pages without a browser fall back to the page that comes with the program.
    AppSettings().setValue(QStringLiteral("Web/Faq"), QStringLiteral("https://example.invalid/faq"));
    // openUrl is called once with the FAQ address and returns false, so the help window shows the
    // bundled faq.htm. The setting is removed right away so it does not reach later tests.
    frame->Action(ID_FAQ)->trigger();
    AppSettings().remove(QStringLiteral("Web/Faq"));
    QCOMPARE(opened.size(), 1);
    QVERIFY(browser.source().toLocalFile().endsWith(QStringLiteral("/help/faq.htm")));
    // The help window's "&Contents" action is found by its text and triggered.
    for (QAction* action : help.findChildren<QAction*>()) {
      if (action->text() == QStringLiteral("&Contents")) action->trigger();
    }
    QVERIFY(browser.source().toLocalFile().endsWith(QStringLiteral("/help/index.htm")));

    // Every link between the pages leads to a page that comes with the program.
    const QDir pages(QFileInfo(browser.source().toLocalFile()).absolutePath());
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+\\.htm)"));
    for (const QString& name : pages.entryList({QStringLiteral("*.htm")})) {
      QFile file(pages.filePath(name));
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(file.readAll());
      for (const QRegularExpressionMatch& match : link.globalMatch(text)) {
        QVERIFY2(pages.exists(match.captured(1)), qPrintable(name + QStringLiteral(" -> ") + match.captured(1)));
      }
    }
    help.close();
  }

  void tipOfTheDayShowsATipFromTheTipsFile() {
    QString tip;
    // The handler runs on the next modal window and reads the text of its label named "tipText".
    HandleNextModal([&](QWidget* modal) { tip = modal->findChild<QLabel*>(QStringLiteral("tipText"))->text(); });
    frame->Action(ID_TIP_OF_THE_DAY)->trigger();
    // The tip must be longer than 20 characters and must not begin with '#'.
    QVERIFY(tip.size() > 20);
    QVERIFY(!tip.startsWith(QLatin1Char('#')));
  }
};

REGISTER_UI_TEST(FrameTest);
#include "frame_test.moc"

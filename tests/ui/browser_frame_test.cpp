// The result browser inside the main window: the splitter holds its panes,
// the status bar shows its totals, and the frame's commands reach it.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <cmath>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "tests/ui/support/fake_engine.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/browser/caption_bar.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"

namespace {

// Creates a node with the given flags and size and links it under the parent through LinkChild.
NODE* Add(NODE* parent, const char* name, std::uint8_t flags, std::uint64_t size) {
  NODE* node = NewNode();
  SetNodeName(*node, Utf8ToUtf16(name));
  node->flags = flags;
  node->size = size;
  LinkChild(parent, node);
  return node;
}

// WCAG contrast ratio of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance from channels taken as 0 to 1 fractions. White on black gives (1 + 0.05) /
  // (0 + 0.05) = 21, and equal colours give 1.
  const auto luminance = [](const QColor& colour) {
    const auto linear = [](double channel) {
      return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
  };
  const double x = luminance(a);
  const double y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

// QtTest runs init before and cleanup after each private slot, so every test starts with a new
// frame and a freshly built engine tree.
class BrowserFrameTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScriptedMessageBoxes> boxes;
  // Backs the fake entry points handed to the frame.
  std::unique_ptr<FakeOperation> op;
  std::unique_ptr<CMainFrame> frame;
  NODE* photos = nullptr;

  // Status-bar text of one pane: pane 1 shows the tree totals and pane 2 the selection totals, as
  // the tests below expect.
  QString Pane(int pane) const { return frame->totalsText(pane); }

 private slots:
  // The save hooks do nothing, so the save commands can become enabled without writing files. The
  // tree totals to 2 MiB + 1 MiB + 512 bytes, which still shows as 3.000 MB in 3 files and 1
  // folder.
  void init() {
    boxes = std::make_unique<ScriptedMessageBoxes>();
    op = std::make_unique<FakeOperation>();
    FrameHooks hooks;
    hooks.saveSelectedFiles = hooks.saveAllFiles = [](CMainFrame&) {};
    frame = std::make_unique<CMainFrame>(hooks, FakeEntryPoints(*op));
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    // Root -> photos -> {a.jpg 2 MiB, b.jpg 1 MiB}, Root -> notes.txt 512 bytes
    session.itemRoot = NewNode();
    SetNodeName(*session.itemRoot, u".");
    session.itemRoot->flags = NODE_LIVE | NODE_FOLDER;
    Add(session.itemRoot, "notes.txt", 0, 512);
    photos = Add(session.itemRoot, "photos", NODE_FOLDER, 0);
    Add(photos, "b.jpg", 0, 1048576);
    Add(photos, "a.jpg", 0, 2097152);
  }

  // The frame goes first, before ResetEngine clears the session its views read.
  void cleanup() {
    frame.reset();
    ResetEngine();
    boxes.reset();
  }

  void theSplitterHoldsTheBrowserPanes() {
    QCOMPARE(frame->splitter().widget(0), static_cast<QWidget*>(&frame->folderTreeView()));
    QCOMPARE(frame->splitter().widget(1), static_cast<QWidget*>(&frame->contentsList()));
    QCOMPARE(frame->folderTreeView().captionBar().text(), QStringLiteral("Folder List"));
  }

  // Before any check, the selection pane is empty and both save commands are disabled. Space on
  // the current tree item toggles its check. Checking photos selects its two files of 3 MiB, while
  // the unchecked notes.txt keeps Save All disabled.
  void rebuildWritesTheTreeTotalsAndChecksEnableTheSaveCommands() {
    frame->RebuildFolderTree();
    QCOMPARE(Pane(1), QStringLiteral("Total   3.000 MB in 3 Files in 1 Folders"));
    QCOMPARE(Pane(2), QString());
    QVERIFY(!frame->Action(ID_SAVE_SELECTED)->isEnabled());
    QVERIFY(!frame->Action(ID_SAVE_ALL)->isEnabled());
    // The greyed save buttons are explained where the person looks next.
    const QString tickHint = QStringLiteral("Tick the files and folders to save");
    QCOMPARE(frame->saveHintText(), tickHint);
    QVERIFY(frame->findChild<QLabel*>(QStringLiteral("saveHint"))->isVisible());

    CTXtndTreeCtrl& tree = frame->folderTree();
    tree.setFocus();
    tree.setCurrentIndex(tree.folderModel().IndexOf(tree.table().FindItem(photos)));
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(Pane(2), QStringLiteral("Selected   3.000 MB in 2 Files in 1 Folders"));
    QVERIFY(frame->Action(ID_SAVE_SELECTED)->isEnabled());
    QVERIFY(!frame->Action(ID_SAVE_ALL)->isEnabled());
    QCOMPARE(frame->saveHintText(), QString());

    tree.setCurrentIndex(tree.folderModel().IndexOf(ROOT_ITEM));
    QTest::keyClick(&tree, Qt::Key_Space);  // Root was partly checked: the click clears it
    QCOMPARE(Pane(2), QStringLiteral("Selected   0.000 KB in 0 Files in 0 Folders"));
    QCOMPARE(frame->saveHintText(), tickHint);
    // The root is now clear, so this click checks everything: 3 files in 1 folder, and Save All
    // enables.
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(Pane(2), QStringLiteral("Selected   3.000 MB in 3 Files in 1 Folders"));
    QVERIFY(frame->Action(ID_SAVE_ALL)->isEnabled());
  }

  // A scan that found nothing says so, with what to try next; a cleared view
  // says nothing.
  void aScanThatFoundNothingSaysWhatToTryNext() {
    // Drops the tree built by init, so the rebuilt root holds a single empty folder and no file.
    ResetEngine();
    session.itemRoot = NewNode();
    SetNodeName(*session.itemRoot, u".");
    session.itemRoot->flags = NODE_LIVE | NODE_FOLDER;
    Add(session.itemRoot, "DCIM", NODE_FOLDER, 0);  // a folder alone is no find
    frame->RebuildFolderTree();
    QCOMPARE(frame->saveHintText(), QStringLiteral("No deleted files were found."));
    QCOMPARE(frame->contentsList().emptyText(), QStringLiteral("No deleted files were found. Format Recovery searches "
                                                               "the whole volume for known file types."));
    QVERIFY(frame->findChild<QLabel*>(QStringLiteral("emptyListText"))->isVisible());
    frame->ClearResultViews();
    QCOMPARE(frame->saveHintText(), QString());
    QCOMPARE(frame->contentsList().emptyText(), QString());
  }

  // Every theme keeps the names readable: the list's text against both row
  // colours and the find cursor, and the palette's own pairs, at 4.5:1 at least.
  void everyThemeKeepsTextReadable() {
    // The root list holds notes.txt and photos, so rows 0 and 1 give both row backgrounds.
    frame->RebuildFolderTree();
    CTXtndListView& list = frame->contentsList();
    ContentsListModel& model = list.listModel();
    QVERIFY(model.rowCount() >= 2);
    for (int theme = ID_THEME_FIRST; theme <= ID_THEME_LAST; ++theme) {
      frame->ApplyThemeCommand(theme);
      // The wait lets the new palette reach the widgets.
      QTest::qWait(20);  // the new palette reaches the widgets
      const QPalette palette = list.listCtrl().palette();
      const QColor text = palette.color(QPalette::Text);
      QList<std::pair<QColor, QColor>> pairs;
      for (int row = 0; row < 2; ++row) {
        pairs << std::pair{text, model.data(model.index(row, 0), Qt::BackgroundRole).value<QBrush>().color()};
      }
      // Makes row 0 take its highlighted background so that colour is checked too, then clears the
      // highlight.
      model.SetHighlightedNode(model.NodeAt(0));
      pairs << std::pair{text, model.data(model.index(0, 0), Qt::BackgroundRole).value<QBrush>().color()};
      model.SetHighlightedNode(nullptr);
      for (const auto& [ink, ground] : {std::pair{QPalette::WindowText, QPalette::Window},
                                        std::pair{QPalette::ButtonText, QPalette::Button},
                                        std::pair{QPalette::Text, QPalette::Base},
                                        std::pair{QPalette::Text, QPalette::AlternateBase},
                                        std::pair{QPalette::HighlightedText, QPalette::Highlight},
                                        std::pair{QPalette::ToolTipText, QPalette::ToolTipBase}}) {
        pairs << std::pair{palette.color(ink), palette.color(ground)};
      }
      for (const auto& [ink, ground] : pairs) {
        QVERIFY2(Contrast(ink, ground) >= 4.5, qPrintable(QStringLiteral("theme %1: %2 on %3, %4:1")
                                                              .arg(theme)
                                                              .arg(ink.name(), ground.name())
                                                              .arg(Contrast(ink, ground), 0, 'f', 2)));
      }
    }
    frame->ApplyThemeCommand(ID_THEME_FIRST + 2);
  }

  // Opening photos lists its two files. Going to the parent lists the root again (notes.txt and
  // photos) and moves the tree's current item to the root.
  void gotoParentAndClearingActOnThePanes() {
    frame->RebuildFolderTree();
    CTXtndListView& list = frame->contentsList();
    list.OpenRow(list.listModel().RowOf(photos));
    QCOMPARE(list.listModel().rowCount(), 2);
    frame->Action(ID_GOTO_PARENT)->trigger();
    QCOMPARE(list.listModel().rowCount(), 2);
    QCOMPARE(list.listModel().RowOf(photos) >= 0, true);
    QCOMPARE(frame->folderTree().currentFolderItem(), ROOT_ITEM);

    frame->folderTree().setCurrentIndex(frame->folderTree().folderModel().IndexOf(ROOT_ITEM));
    // Space on the root checks all three files. Clearing the views must then zero the selection,
    // empty both panes and disable Find.
    QTest::keyClick(&frame->folderTree(), Qt::Key_Space);
    QCOMPARE(selectionTotals.selectedFileCount, 3u);
    frame->ClearResultViews();  // a scan is about to free the tree
    QCOMPARE(selectionTotals.selectedFileCount, 0u);
    QVERIFY(!frame->folderTree().HasItems());
    QCOMPARE(list.listModel().rowCount(), 0);
    QVERIFY(!frame->Action(ID_FIND)->isEnabled());
  }

  // Closing the caption hides the tree pane and unchecks the Folder Bar action. Triggering that
  // action shows the pane again.
  void theCaptionButtonHidesTheFolderTreeLikeFolderBar() {
    auto* close = frame->folderTreeView().captionBar().findChild<QWidget*>(QStringLiteral("captionClose"));
    QVERIFY(close != nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!frame->folderTreeView().isVisible());
    QVERIFY(!frame->Action(ID_FOLDER_BAR)->isChecked());
    frame->Action(ID_FOLDER_BAR)->trigger();
    QVERIFY(frame->folderTreeView().isVisible());
  }

  // Checks the photos row so the screenshots show check marks. It then captures the default and
  // the last theme before returning to the same theme the contrast test ends on.
  void screenshotWithResults() {
    frame->RebuildFolderTree();
    frame->folderTree().expandAll();
    frame->contentsList().ToggleRow(frame->contentsList().listModel().RowOf(photos));
    QDir().mkpath(ScreenshotFolder());
    QVERIFY(frame->grab().save(QDir(ScreenshotFolder()).filePath(QStringLiteral("browser.png"))));
    frame->ApplyThemeCommand(ID_THEME_LAST);  // the dark theme
    QTest::qWait(50);
    QVERIFY(frame->grab().save(QDir(ScreenshotFolder()).filePath(QStringLiteral("browser-dark.png"))));
    frame->ApplyThemeCommand(ID_THEME_FIRST + 2);
  }
};

REGISTER_UI_TEST(BrowserFrameTest);
#include "browser_frame_test.moc"

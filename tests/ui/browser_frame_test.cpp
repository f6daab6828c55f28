// The result browser inside the main window: the splitter holds its panes,
// the status bar shows its totals, and the frame's commands reach it.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSplitter>
#include <QTest>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "tests/ui/support/fake_engine.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/browser/browser_totals.h"
#include "ui/mainframe/browser/caption_bar.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"

namespace {

NODE* Add(NODE* parent, const char* name, std::uint8_t flags, std::uint64_t size) {
  NODE* node = NewNode();
  SetNodeName(*node, Utf8ToUtf16(name));
  node->flags = flags;
  node->size = size;
  LinkChild(parent, node);
  return node;
}

}  // namespace

class BrowserFrameTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScriptedMessageBoxes> boxes;
  std::unique_ptr<FakeOperation> op;
  std::unique_ptr<CMainFrame> frame;
  NODE* photos = nullptr;

  QString Pane(int pane) const { return frame->totalsText(pane); }

 private slots:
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

  void rebuildWritesTheTreeTotalsAndChecksEnableTheSaveCommands() {
    frame->RebuildFolderTree();
    QCOMPARE(Pane(1), QStringLiteral("Total   3.000 MB in 3 Files in 1 Folders"));
    QCOMPARE(Pane(2), QString());
    QVERIFY(!frame->Action(ID_SAVE_SELECTED)->isEnabled());
    QVERIFY(!frame->Action(ID_SAVE_ALL)->isEnabled());

    CTXtndTreeCtrl& tree = frame->folderTree();
    tree.setFocus();
    tree.setCurrentIndex(tree.folderModel().IndexOf(tree.table().FindItem(photos)));
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(Pane(2), QStringLiteral("Selected   3.000 MB in 2 Files in 1 Folders"));
    QVERIFY(frame->Action(ID_SAVE_SELECTED)->isEnabled());
    QVERIFY(!frame->Action(ID_SAVE_ALL)->isEnabled());

    tree.setCurrentIndex(tree.folderModel().IndexOf(ROOT_ITEM));
    QTest::keyClick(&tree, Qt::Key_Space);  // Root was partly checked: the click clears it
    QCOMPARE(Pane(2), QStringLiteral("Selected   0.000 KB in 0 Files in 0 Folders"));
    QTest::keyClick(&tree, Qt::Key_Space);
    QCOMPARE(Pane(2), QStringLiteral("Selected   3.000 MB in 3 Files in 1 Folders"));
    QVERIFY(frame->Action(ID_SAVE_ALL)->isEnabled());
  }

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
    QTest::keyClick(&frame->folderTree(), Qt::Key_Space);
    QCOMPARE(selectionTotals.selectedFileCount, 3u);
    frame->ClearResultViews();  // a scan is about to free the tree
    QCOMPARE(selectionTotals.selectedFileCount, 0u);
    QVERIFY(!frame->folderTree().HasItems());
    QCOMPARE(list.listModel().rowCount(), 0);
    QVERIFY(!frame->Action(ID_FIND)->isEnabled());
  }

  void theCaptionButtonHidesTheFolderTreeLikeFolderBar() {
    auto* close = frame->folderTreeView().captionBar().findChild<QWidget*>(QStringLiteral("captionClose"));
    QVERIFY(close != nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!frame->folderTreeView().isVisible());
    QVERIFY(!frame->Action(ID_FOLDER_BAR)->isChecked());
    frame->Action(ID_FOLDER_BAR)->trigger();
    QVERIFY(frame->folderTreeView().isVisible());
  }

  void screenshotWithResults() {
    frame->RebuildFolderTree();
    frame->folderTree().expandAll();
    frame->contentsList().ToggleRow(frame->contentsList().listModel().RowOf(photos));
    QDir().mkpath(ScreenshotFolder());
    QVERIFY(frame->grab().save(QDir(ScreenshotFolder()).filePath(QStringLiteral("browser.png"))));
  }
};

REGISTER_UI_TEST(BrowserFrameTest);
#include "browser_frame_test.moc"

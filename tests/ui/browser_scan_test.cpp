// A real scan shown in the result browser: a FAT32 image made at test time
// with deleted files, scanned through the operation runner and the real scan
// driver, then browsed in the main window.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/ui/support/fixture_tools.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/browser/browser_icons.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"

namespace {

// Succeeds only if the file opens and every one of the size 'x' bytes is written.
bool WriteFile(const QString& path, int size) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

// The wall-clock time (this machine's zone) given to a file mcopy -m carries
// into the image; FAT keeps even seconds.
const QDateTime kNotesWritten(QDate(2020, 5, 5), QTime(14, 30, 8));

// setFileTime needs an open file, so the file is opened read-write without changing its contents.
bool SetModified(const QString& path, const QDateTime& time) {
  QFile file(path);
  return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

}  // namespace

class BrowserScanTest : public QObject {
  Q_OBJECT

 private slots:
  // Needs mkfs.vfat and the mtools commands mmd, mcopy and mdel to build the image.
  void deletedFilesOfAFatImageShowInBothPanes() {
    SKIP_UNLESS_INSTALLED((QStringList{QStringLiteral("mkfs.vfat"), QStringLiteral("mmd"), QStringLiteral("mcopy"),
                                       QStringLiteral("mdel")}));
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("small.img"));
    {
      QFile file(image);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // A blank 40 MiB file for mkfs.vfat to format as FAT32.
      QVERIFY(file.resize(40 * 1024 * 1024));
    }
    QVERIFY(RunFixtureTool({"mkfs.vfat", "-F", "32", "-n", "SMALL", image}));
    QVERIFY(WriteFile(folder.filePath("notes"), 1234));
    QVERIFY(SetModified(folder.filePath("notes"), kNotesWritten));
    QVERIFY(WriteFile(folder.filePath("beach"), 5000));
    QVERIFY(WriteFile(folder.filePath("kept"), 7000));
    const QString photos = QStringLiteral("::/Holiday Photos");
    QVERIFY(RunFixtureTool({"mmd", "-i", image, photos}));
    QVERIFY(RunFixtureTool({"mcopy", "-m", "-i", image, folder.filePath("notes"), "::/notes old.txt"}));
    QVERIFY(RunFixtureTool({"mcopy", "-i", image, folder.filePath("beach"), photos + "/beach picture.jpg"}));
    QVERIFY(RunFixtureTool({"mcopy", "-i", image, folder.filePath("kept"), photos + "/kept.jpg"}));
    // Deletes "notes old.txt" (1234 bytes) and "beach picture.jpg" (5000 bytes) and keeps
    // kept.jpg. The browser is then expected to count only the two deleted files: 6234 bytes, or
    // 6234 / 1024 = 6.088 KB.
    QVERIFY(RunFixtureTool({"mdel", "-i", image, "::/notes old.txt", photos + "/beach picture.jpg"}));

    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    hooks.saveSelectedFiles = hooks.saveAllFiles = [](CMainFrame&) {};
    CMainFrame frame(hooks, RealEngineEntryPoints());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Opens the image as the session source. The runner is then given a log entry and the
    // image-file flag before the fast file search runs.
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    frame.runner().imageFileFlag.store(true);
    frame.RunOperation(OP_FAST_FILE_SEARCH);

    QCOMPARE(frame.totalsText(1), QStringLiteral("Total   6.088 KB in 2 Files in 1 Folders"));
    CTXtndTreeCtrl& tree = frame.folderTree();
    const QModelIndex root = tree.folderModel().index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("Root"));
    QCOMPARE(tree.folderModel().rowCount(root), 1);
    QCOMPARE(tree.folderModel().index(0, 0, root).data().toString(), QStringLiteral("Holiday Photos"));

    CTXtndListView& list = frame.contentsList();
    ContentsListModel& rows = list.listModel();
    QCOMPARE(rows.rowCount(), 2);
    // The order of the two root rows is not fixed, so the folder row is found by its name.
    int folderRow = rows.index(0, 0).data().toString() == QStringLiteral("Holiday Photos") ? 0 : 1;
    QCOMPARE(rows.index(1 - folderRow, COLUMN_SIZE).data().toString(), QStringLiteral("1234"));
    // Only the tail of the name is compared, because a deleted FAT directory entry loses its first
    // name byte.
    QVERIFY(rows.index(1 - folderRow, COLUMN_NAME).data().toString().endsWith(QStringLiteral("otes old.txt")));
    // The time mcopy wrote, with its time of day, not the access date.
    QCOMPARE(rows.index(1 - folderRow, COLUMN_MODIFIED).data().toString(), QStringLiteral("05-05-2020 14:30:08"));

    // Holiday Photos lists only the deleted 5000-byte picture; kept.jpg is not among the rows.
    list.OpenRow(folderRow);  // the double click on a folder row
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.index(0, COLUMN_SIZE).data().toString(), QStringLiteral("5000"));
    QCOMPARE(ItemIconIndex(*rows.NodeAt(0)), 3);  // a deleted file
    list.ToggleRow(0);
    // 5000 / 1024 = 4.883 KB. Holiday Photos counts as the one selected folder, and the unchecked
    // notes file keeps Save All disabled.
    QCOMPARE(frame.totalsText(2), QStringLiteral("Selected   4.883 KB in 1 Files in 1 Folders"));
    QVERIFY(frame.Action(ID_SAVE_SELECTED)->isEnabled());
    QVERIFY(!frame.Action(ID_SAVE_ALL)->isEnabled());
    frame.Action(ID_GOTO_PARENT)->trigger();
    // Checking the notes row too checks every found file, so the root shows checked and the
    // selection reaches 1234 + 5000 = 6234 bytes.
    list.ToggleRow(1 - folderRow);
    QCOMPARE(tree.RootCheckState(), Qt::Checked);
    QVERIFY(frame.Action(ID_SAVE_ALL)->isEnabled());
    QCOMPARE(selectionTotals.selectedByteCount, 6234u);

    // The views are cleared before ResetEngine frees the tree they show.
    frame.ClearResultViews();
    ResetEngine();
  }
};

REGISTER_UI_TEST(BrowserScanTest);
#include "browser_scan_test.moc"

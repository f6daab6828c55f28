// The runner with the real scan driver on a small FAT32 image made at test
// time, holding one deleted file.
#include <QTemporaryDir>
#include <QTest>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/ui/support/fixture_tools.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"

// A single test that runs a fast file search through the real engine entry points against an image
// built on the spot, then checks both the log rows and the item tree that the scan produced.
class RealEngineTest : public QObject {
  Q_OBJECT

 private slots:
  void fastFileSearchOfAnImageRunsTheScanDriver() {
    // The fixture is built with mkfs.vfat and mtools, so the test is skipped instead of failed
    // when any of the three programs is missing.
    SKIP_UNLESS_INSTALLED((QStringList{QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mdel")}));
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("small.img"));
    {
      QFile file(image);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // The file is sized before formatting because mkfs.vfat formats an existing file in place
      // and takes the volume size from it.
      QVERIFY(file.resize(40 * 1024 * 1024));
    }
    QVERIFY(RunFixtureTool({QStringLiteral("mkfs.vfat"), QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                            QStringLiteral("SMALL"), image}));
    // One deleted file for the scan to find.
    const QString note = folder.filePath(QStringLiteral("note.txt"));
    {
      QFile file(note);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("holiday plans\n");
    }
    // Copying the note in and then deleting it leaves a deleted directory entry whose data is
    // still on the image, which is what the scan must find.
    QVERIFY(RunFixtureTool({"mcopy", "-i", image, note, "::/NOTE.TXT"}));
    QVERIFY(RunFixtureTool({"mdel", "-i", image, "::/NOTE.TXT"}));
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    // OpenSource reports success as 1; the file system check that follows confirms the source was
    // read as FAT32 before any scan runs.
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    QCOMPARE(int{SessionVolumeInfo().fileSystemKind}, int{FS_FAT32});
    auto entry = std::make_unique<LOGENTRY>();
    entry->processName = QStringLiteral("Processing Image file :") + image;
    entry->description = QString(28, QLatin1Char('-'));
    frame.runner().currentLogEntry = std::move(entry);
    // With the image-file flag set, the runner keeps the entry's own "Processing Image file :"
    // name in its rows, as the row checks below expect.
    frame.runner().imageFileFlag.store(true);
    // A return of 0 means the operation ran; the log then holds exactly a start row and a
    // completion row.
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    CQVProcessList& log = frame.processList();
    QCOMPARE(log.rowCount(), 2);
    QCOMPARE(log.item(0, 0)->text(), QStringLiteral("Processing Image file :") + image);
    QCOMPARE(log.item(1, 0)->text(), QStringLiteral("Completed Processing Image file :") + image);
    QVERIFY(session.itemRoot != nullptr);  // the driver built a new tree
    bool found = false;
    for (const NODE* child = session.itemRoot->child; child != nullptr; child = child->next) {
      // A deleted entry has lost the first letter of its short name.
      found = found || (QString::fromStdU16String(child->name).endsWith(QStringLiteral("OTE.TXT"), Qt::CaseInsensitive) &&
                        !child->IsLive());
    }
    QVERIFY2(found, "the deleted file is in the tree");
    // The run flag back at 0 shows the runner cleared it when the scan ended.
    QCOMPARE(session.runFlag.load(), 0);
    QVERIFY(boxes.shown.empty());
    // Called last, after every check has passed, so later tests do not start with this image
    // opened.
    ResetEngine();
  }
};

REGISTER_UI_TEST(RealEngineTest);
#include "real_engine_test.moc"

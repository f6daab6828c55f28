// The runner with the real scan driver on a small FAT32 image made at test time.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"

class RealEngineTest : public QObject {
  Q_OBJECT

 private slots:
  void fastFileSearchOfAnImageRunsTheScanDriver() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("small.img"));
    {
      QFile file(image);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(40 * 1024 * 1024));
    }
    if (QProcess::execute(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                                                         QStringLiteral("SMALL"), image}) != 0) {
      QSKIP("mkfs.vfat is not available");
    }
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    QCOMPARE(int{engine.volumeInfo.fileSystemKind}, int{FS_FAT32});
    auto entry = std::make_unique<LOGENTRY>();
    entry->processName = QStringLiteral("Processing Image file :") + image;
    entry->description = QString(28, QLatin1Char('-'));
    frame.runner().currentLogEntry = std::move(entry);
    frame.runner().imageFileFlag.store(true);
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    CQVProcessList& log = frame.processList();
    QCOMPARE(log.rowCount(), 2);
    QCOMPARE(log.item(0, 0)->text(), QStringLiteral("Processing Image file :") + image);
    QCOMPARE(log.item(1, 0)->text(), QStringLiteral("Completed Processing Image file :") + image);
    QVERIFY(engine.itemRoot != nullptr);  // the driver built a new tree
    QCOMPARE(engine.runFlag.load(), 0);
    QVERIFY(boxes.shown.empty());
    ResetEngine();
  }
};

REGISTER_UI_TEST(RealEngineTest);
#include "real_engine_test.moc"

// Scan-information and image commands in a real frame: save, close and open
// again; damaged files; an image file that is not an image, which keeps the
// results on screen.
#include <QBuffer>
#include <cerrno>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/session/drive_image.h"
#include "engine/session/session_scan_info.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "frontend/problem_text.h"
#include "platform/system_error.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/volume_choice_dlg.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"

namespace {

NODE* AddNode(NODE* parent, const char16_t* name, std::uint8_t flags, std::uint64_t size, std::uint8_t checked) {
  NODE* node = NewNode();
  SetNodeName(*node, name);
  node->flags = flags;
  node->size = size;
  node->checked = checked;
  node->parent = parent;
  NODE** tail = &parent->child;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  return node;
}

// A tree owned by the engine, with some items checked.
void BuildEngineTree() {
  session.itemRoot = NewNode();
  SetNodeName(*session.itemRoot, u".");
  session.itemRoot->flags = NODE_LIVE | NODE_FOLDER;
  NODE* photos = AddNode(session.itemRoot, u"photos", NODE_FOLDER, 0, 1);
  AddNode(photos, u"beach.jpg", NODE_LIVE, 123456, 1);
  AddNode(photos, u"snow.jpg", 0, 654321, 0);
  AddNode(session.itemRoot, u"notes.txt", 0, 77, 0);
}

// Every item in pre-order as "name size checked".
QStringList Describe(const NODE* root) {
  QStringList lines;
  std::vector<const NODE*> pending{root != nullptr ? root->child : nullptr};
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    lines << QStringLiteral("%1 %2 %3").arg(QString::fromStdU16String(node->name)).arg(node->size).arg(node->checked);
    pending.push_back(node->next);
    pending.push_back(node->child);
  }
  return lines;
}

}  // namespace

class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void proposedNamesAndExtensions() {
    QCOMPARE(ScanInfoProposedName(1, 7, 3, 2011), QStringLiteral("QV_RVQ_Scan_Info# Mon, 07-Mar-2011"));
    QCOMPARE(ScanInfoProposedName(0, 30, 9, 2029), QStringLiteral("QV_RVQ_Scan_Info# Sun, 30-Sept-2029"));
    QCOMPARE(WithScanInfoExtension(QStringLiteral("/x/scan.qvs")), QStringLiteral("/x/scan.qvs"));
    QCOMPARE(WithScanInfoExtension(QStringLiteral("/x/scan.QVS")), QStringLiteral("/x/scan.QVS.qvs"));
    QCOMPARE(WithScanInfoExtension(QStringLiteral("/x/scan.txt")), QStringLiteral("/x/scan.txt.qvs"));
    QCOMPARE(WithScanInfoExtension(QStringLiteral("/x/scan")), QStringLiteral("/x/scan.qvs"));
  }

  void saveCloseOpenGivesTheSameTreeAndChecks() {
    QTemporaryDir folder;
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    BuildEngineTree();
    const QStringList before = Describe(session.itemRoot);
    {
      CMainFrame frame(hooks, EngineEntryPoints{});
      frame.RebuildFolderTree();
      boxes.saveFileNames.push_back(folder.filePath(QStringLiteral("scan.QVS")));
      QVERIFY(hooks.saveScanInfo(frame));
      QVERIFY(boxes.lastProposedName.startsWith(QStringLiteral("QV_RVQ_Scan_Info# ")));
      QCOMPARE(boxes.shown.back().text, QStringLiteral("Scan Information saving completed."));
      QVERIFY(QFile::exists(folder.filePath(QStringLiteral("scan.QVS.qvs"))));
      frame.ClearResultViews();
    }
    ResetEngine();
    QVERIFY(session.itemRoot == nullptr);
    CMainFrame frame(hooks, EngineEntryPoints{});
    boxes.openFileNames.push_back(folder.filePath(QStringLiteral("scan.QVS.qvs")));
    hooks.openScanInfo(frame);
    QCOMPARE(Describe(session.itemRoot), before);
    QVERIFY(frame.folderTree().HasItems());

    // A damaged file is refused and the views keep the tree they show.
    const QString damaged = folder.filePath(QStringLiteral("damaged.qvs"));
    QVERIFY(WriteTextFile(damaged, QByteArray("not a scan information file")));
    const NODE* shownRoot = session.itemRoot;
    boxes.openFileNames.push_back(damaged);
    hooks.openScanInfo(frame);
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Scan Information file is not valid or corrupted."));
    QCOMPARE(boxes.shown.back().caption, QStringLiteral("Error"));
    QVERIFY(session.itemRoot == shownRoot);
    QVERIFY(frame.folderTree().HasItems());
    QCOMPARE(Describe(session.itemRoot), before);

    // A save that cannot reach the disk says so and leaves the command enabled.
    frame.SetScanInfoDirty(true);
    boxes.saveFileNames.push_back(folder.filePath(QStringLiteral("missing/sub/scan.qvs")));
    QVERIFY(!hooks.saveScanInfo(frame));
    QCOMPARE(boxes.shown.back().caption, QStringLiteral("Error"));
    QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Scan Information saving failed.")));
    QVERIFY(frame.scanInfoDirty());
    frame.ClearResultViews();
    ResetEngine();
  }

  // A file that is not an image, or one that cannot be opened at all, leaves
  // the results on screen as they were, with one box that says what is wrong.
  void imageFileProcessingOfANonImageKeepsTheResults() {
    QTemporaryDir folder;
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    BuildEngineTree();
    const QStringList before = Describe(session.itemRoot);
    CMainFrame frame(hooks, EngineEntryPoints{});
    frame.RebuildFolderTree();
    frame.contentsList().ShowChildren(session.itemRoot->child);
    const int rows = frame.contentsList().listModel().rowCount();
    QVERIFY(rows > 0);
    const QString totals = frame.totalsText(1);
    const QString notAnImage = folder.filePath(QStringLiteral("holiday.qvi"));
    QVERIFY(WriteTextFile(notAnImage, QByteArray(8192, 'x')));
    const QString missing = folder.filePath(QStringLiteral("missing.qvi"));
    // A file that opens but holds no volume and no partition table is no dead
    // end: the dialog says why and offers the searches; left, it changes nothing.
    QString explanation;
    HandleNextModal([&](QWidget* modal) {
      if (auto* choice = qobject_cast<CVolumeChoiceDlg*>(modal)) explanation = choice->explanation();
    });
    const std::size_t expectedBoxes[] = {0, 1};
    int n = 0;
    for (const QString& path : {notAnImage, missing}) {
      boxes.shown.clear();
      boxes.openFileNames.push_back(path);
      hooks.imageFileProcessing(frame);
      QCOMPARE(boxes.shown.size(), expectedBoxes[n++]);
      if (path == missing) {
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Cannot open ") + missing + QStringLiteral(": No such file or directory"));
      } else {
        QVERIFY2(explanation.contains(QStringLiteral("holds no FAT, exFAT or NTFS volume at its start and no partition "
                                                     "table")),
                 qPrintable(explanation));
      }
      QCOMPARE(Describe(session.itemRoot), before);
      QVERIFY(frame.folderTree().HasItems());
      QCOMPARE(frame.contentsList().listModel().rowCount(), rows);
      QCOMPARE(frame.totalsText(1), totals);
    }
    frame.ClearResultViews();
    ResetEngine();
  }

  // A volume that lies behind a lost partition table is found by the search
  // for lost volumes and scanned; a file with no volume at all is searched
  // for known file types over its whole length.
  void anImageWithoutTableOffersTheSearches() {
    QTemporaryDir folder;
    if (!MissingTool({QStringLiteral("mkfs.vfat")}).isEmpty()) QSKIP("mkfs.vfat is not installed");
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());

    const QString shifted = folder.filePath(QStringLiteral("shifted.img"));
    {
      QFile file(shifted);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(63 * 512 + (32 << 20)));
    }
    QVERIFY(RunFixtureTool({"mkfs.vfat", "-F", "16", "-n", "SHIFTED", "--offset", "63", shifted}));
    HandleNextModal([](QWidget* modal) {
      auto* choice = qobject_cast<CVolumeChoiceDlg*>(modal);
      if (choice == nullptr) return;
      choice->searchButton().click();
      QCOMPARE(choice->volumes().size(), std::size_t{1});
      choice->volumeList().setCurrentRow(0);
      choice->okButton().click();
    });
    boxes.openFileNames.push_back(shifted);
    hooks.imageFileProcessing(frame);
    QVERIFY2(boxes.shown.empty(), qPrintable(boxes.shown.empty() ? QString() : boxes.shown[0].text));
    QCOMPARE(SessionVolumeInfo().volumeStartSector, 63u);
    QVERIFY(session.itemRoot != nullptr);

    // Bytes without any volume, holding a PNG picture at 64 KiB.
    const QString raw = folder.filePath(QStringLiteral("raw.bin"));
    {
      QImage picture(64, 48, QImage::Format_RGB32);
      picture.fill(Qt::darkCyan);
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      QVERIFY(picture.save(&buffer, "PNG"));
      QFile file(raw);
      QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(1 << 20));
      QVERIFY(file.seek(64 * 1024) && file.write(png) == png.size());
    }
    HandleNextModal([](QWidget* modal) {
      if (auto* choice = qobject_cast<CVolumeChoiceDlg*>(modal)) choice->advancedButton().click();
    });
    boxes.openFileNames.push_back(raw);
    boxes.answers.push_back(BoxAnswer::No);  // the earlier scan is not saved
    hooks.imageFileProcessing(frame);
    QVERIFY(frame.runner().currentLogEntry != nullptr);
    QCOMPARE(frame.runner().currentLogEntry->status, std::uint8_t{LOG_COMPLETED});
    QCOMPARE(frame.processList().item(frame.processList().rowCount() - 3, 1)->text(),
             QStringLiteral("Processing Mode: Advanced File Recovery"));
    QVERIFY(session.itemRoot != nullptr);
    QCOMPARE(treeTotals.totalFileCount, 1u);
    frame.ClearResultViews();
    ResetEngine();
  }

  // A disk the system refuses to open: EACCES is about rights and gets the
  // advice to gain them; EPERM is not (root meets it too) and says what
  // refused; an image file gets no advice about disks.
  void openFailureAdviceFitsTheRefusal_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("disk");
    QTest::addColumn<QString>("advice");  // empty: none
    QTest::newRow("EACCES on a disk") << EACCES << true << QString::fromStdString(platform::DiskAccessAdvice(EACCES));
    QTest::newRow("EPERM on a disk") << EPERM << true << QStringLiteral("The system refused to open the disk whatever the rights");
    QTest::newRow("EACCES on an image") << EACCES << false << QString();
    QTest::newRow("ENOENT on a disk") << ENOENT << true << QString();
  }

  void openFailureAdviceFitsTheRefusal() {
    QFETCH(int, error);
    QFETCH(bool, disk);
    QFETCH(QString, advice);
    const QString text = QString::fromStdString(frontend::OpenFailureText("/dev/sdz", error, disk));
    QVERIFY(text.startsWith(QStringLiteral("Cannot open /dev/sdz: ")));
    QCOMPARE(text.contains(QLatin1Char('\n')), !advice.isEmpty());
    if (!advice.isEmpty()) QVERIFY2(text.section(QLatin1Char('\n'), 1).startsWith(advice), qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("as root")), error == EACCES && disk);
  }

  void imageFileProcessingOfARealImageLogsAndScans() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());
    boxes.openFileNames.push_back(image);
    hooks.imageFileProcessing(frame);
    // Images from other tools show in the file dialog, and so does a file of any name.
    const QStringList filters = boxes.lastOpenFilter.split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 2);
    for (const char* ending : {"*.qvi", "*.img", "*.raw", "*.dd", "*.iso", "*.bin", "*.001"}) {
      QVERIFY2(filters[0].contains(QLatin1String(ending)), ending);
    }
    QCOMPARE(filters[1], QStringLiteral("All files (*)"));
    QVERIFY(boxes.shown.empty());
    QCOMPARE(frame.processList().item(0, 0)->text(), QStringLiteral("Processing Image file :") + image);
    QCOMPARE(frame.processList().item(0, 1)->text(), QString(28, QLatin1Char('-')));
    QVERIFY(frame.folderTree().HasItems());

    // The scan is unsaved: another image or a scan-information file asks
    // first, and Cancel keeps what is on screen.
    QVERIFY(frame.scanInfoDirty());
    const NODE* shown = session.itemRoot;
    const int rows = frame.processList().rowCount();
    boxes.openFileNames.push_back(image);
    boxes.answers.push_back(BoxAnswer::Cancel);
    hooks.imageFileProcessing(frame);
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Do you want to save scan information?"));
    QVERIFY(session.itemRoot == shown);
    QCOMPARE(frame.processList().rowCount(), rows);
    QVERIFY(session.volume != nullptr);  // the results still read from their source

    // Yes saves the scan on screen, naming its own source and not the image
    // about to replace it; the file opened again is not unsaved.
    const QString second = folder.filePath(QStringLiteral("second.img"));
    QVERIFY(QFile::copy(image, second));
    const QString saved = folder.filePath(QStringLiteral("small.qvs"));
    boxes.openFileNames.push_back(second);
    boxes.answers.push_back(BoxAnswer::Yes);
    boxes.saveFileNames.push_back(saved);
    hooks.imageFileProcessing(frame);
    QVERIFY(QFile::exists(saved));
    QVERIFY(frame.scanInfoDirty());
    boxes.openFileNames.push_back(saved);
    boxes.answers.push_back(BoxAnswer::No);
    hooks.openScanInfo(frame);
    QCOMPARE(QString::fromStdU16String(session.sourceName), image);
    QVERIFY(!frame.scanInfoDirty());
    QVERIFY(frame.folderTree().HasItems());
    boxes.shown.clear();
    boxes.openFileNames.push_back(saved);
    hooks.openScanInfo(frame);  // nothing unsaved: no question
    QVERIFY(boxes.shown.empty());
    frame.ClearResultViews();
    ResetEngine();
  }

  // The runner's imaging with the real engine: a whole copy of the image, and
  // a destination that exists refused without touching it.
  void createImageThroughTheRunner() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    const QString copy = folder.filePath(QStringLiteral("copy.qvi"));
    auto entry = std::make_unique<LOGENTRY>();
    entry->processName = QStringLiteral("Creating image");
    frame.runner().currentLogEntry = std::move(entry);
    frame.runner().imagePath = copy.toStdU16String();
    QCOMPARE(frame.RunOperation(OP_CREATE_IMAGE), 0);
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Imaging of logical drive completed."));
    QFile original(image);
    QFile made(copy);
    QVERIFY(original.open(QIODevice::ReadOnly) && made.open(QIODevice::ReadOnly));
    QCOMPARE(made.size(), qint64(ImageSectorCount(SessionVolumeInfo().totalSectors) * SessionVolumeInfo().bytesPerSector));
    QVERIFY(made.read(original.size()) == original.readAll());
    made.close();

    const QString existing = folder.filePath(QStringLiteral("existing.qvi"));
    QVERIFY(WriteTextFile(existing, QByteArray("keep me")));
    frame.runner().imagePath = existing.toStdU16String();
    QCOMPARE(frame.RunOperation(OP_CREATE_IMAGE), 0);
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Imaging of logical drive aborted."));
    QFile kept(existing);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    ResetEngine();
  }
};

REGISTER_UI_TEST(CommandsTest);
#include "commands_test.moc"

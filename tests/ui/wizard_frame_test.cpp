// The wizard in the real main window: Run Wizard shows the modal sheet, the
// test drives it like a user (option button, Next, a click on a tree item,
// Finish), and the real engine scans a FAT32 image made by mkfs.vfat and
// mtools. Image files opened through Image File Processing or made by
// Create Image come back in the wizard's tree and scan like a volume.
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/controls.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"
#include "ui/wizard/wizard_drive_page.h"
#include "ui/wizard/wizard_hook.h"
#include "ui/wizard/wizard_image_page.h"
#include "ui/wizard/wizard_main_page.h"

namespace {

// One disk whose one partition holds the volume "E:", which is the image.
DRIVERECORDS OneVolume(const QString& image) {
  DRIVERECORDS records;
  PHYSICALMEDIA disk;
  disk.name = u"Disk # 0 (40.00 MB)";
  disk.model = u"Test Disk";
  disk.interfaceType = u"USB";
  disk.partitionCount = 1;
  disk.devicePath = image.toStdString();
  records.disks.push_back(disk);
  PHYSICALMEDIAPARTITION partition;
  partition.name = u"/dev/test1 (40.00 MB)";
  partition.volumeCount = 1;
  records.partitions.push_back(partition);
  PARTITIONLOGICALVOLUMES volume;
  volume.name = u"E:";
  volume.size = QString::number(40 * 1024 * 1024).toStdU16String();
  volume.fileSystem = u"FAT32";
  volume.serialNumber = u"1234-ABCD";
  volume.driveType = 2;
  volume.devicePath = image.toStdString();
  records.volumes.push_back(volume);
  return records;
}

bool ClickTreeItem(QTreeWidget& tree, const QString& text) {
  const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.size() != 1) return false;
  tree.scrollToItem(found[0]);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(found[0]).center());
  return true;
}

bool Clickable(QWizard& sheet, QWizard::WizardButton which) {
  QAbstractButton* button = sheet.button(which);
  return button != nullptr && button->isVisible() && button->isEnabled();
}

QStringList LogRow(CQVProcessList& log, int row) { return {log.item(row, 0)->text(), log.item(row, 1)->text()}; }

QStringList ContentsNames(CMainFrame& frame) {
  QStringList names;
  ContentsListModel& rows = frame.contentsList().listModel();
  for (int row = 0; row < rows.rowCount(); ++row) names << rows.index(row, 0).data().toString();
  return names;
}

// A step list's verdict: empty while everything held.
#define STEP_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) return QStringLiteral("failed: " #condition);    \
  } while (false)

}  // namespace

class WizardFrameTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder;
  QString image;
  std::unique_ptr<ScriptedMessageBoxes> boxes;
  std::unique_ptr<CMainFrame> frame;
  QString wizardVerdict;

  // Makes Run Wizard's sheet run steps once its drives are loaded. A step list
  // that fails closes the sheet, so no test waits on a modal wizard.
  void DriveNextWizard(std::function<QString(CWizardSheet&)> steps) {
    wizardVerdict = QStringLiteral("the wizard was not shown");
    auto* poll = new QTimer(frame.get());
    connect(poll, &QTimer::timeout, this, [this, poll, steps] {
      auto* sheet = qobject_cast<CWizardSheet*>(QApplication::activeModalWidget());
      if (sheet == nullptr || sheet->drives.volumes.empty()) return;
      poll->stop();
      poll->deleteLater();
      wizardVerdict = steps(*sheet);
      if (!wizardVerdict.isEmpty() && sheet->isVisible()) static_cast<QDialog*>(sheet)->done(QDialog::Rejected);
    });
    poll->start(10);
  }

  void RunWizard(std::function<QString(CWizardSheet&)> steps) {
    DriveNextWizard(std::move(steps));
    frame->Action(ID_RUN_WIZARD)->trigger();
  }

  // From the main page with an option to the page after it.
  static QString ToDrivePage(CWizardSheet& sheet, int mode) {
    QTest::mouseClick(&sheet.mainPage().optionButton(mode), Qt::LeftButton);
    STEP_CHECK(Clickable(sheet, QWizard::NextButton));
    sheet.button(QWizard::NextButton)->click();
    STEP_CHECK(sheet.currentId() == PAGE_DRIVES || sheet.currentId() == PAGE_IMAGE);
    return {};
  }

  // The folder tree's "Root" holds DOCS, and the contents list the two
  // deleted root files of the fixture (each without its first letter).
  void VerifyDeletedFilesShown() {
    CTXtndTreeCtrl& tree = frame->folderTree();
    const QModelIndex root = tree.folderModel().index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("Root"));
    QStringList folders;
    for (int row = 0; row < tree.folderModel().rowCount(root); ++row) {
      folders << tree.folderModel().index(row, 0, root).data().toString();
    }
    QVERIFY2(folders.contains(QStringLiteral("DOCS")), qPrintable(folders.join(u',')));
    const QStringList names = ContentsNames(*frame);
    const auto deleted = [&names](const char* tail) {
      return std::any_of(names.begin(), names.end(), [tail](const QString& name) {
        return name.endsWith(QLatin1String(tail), Qt::CaseInsensitive);
      });
    };
    QVERIFY2(deleted("EEP.TXT") && deleted("OTE.TXT"), qPrintable(names.join(u',')));
  }

  // The log's last three rows for a Deleted File Recovery of name.
  void VerifyScanLogged(const QString& name) {
    CQVProcessList& log = frame->processList();
    QVERIFY(log.rowCount() >= 3);
    const int first = log.rowCount() - 3;
    QCOMPARE(LogRow(log, first),
             (QStringList{QStringLiteral("Selected ") + name, QStringLiteral("Processing Mode: Deleted File Recovery")}));
    QCOMPARE(log.item(first + 1, 0)->text(), QStringLiteral("Processing directory structure for ") + name);
    QCOMPARE(log.item(first + 2, 0)->text(), QStringLiteral("Completed Processing directory structure for ") + name);
  }

 private slots:
  void initTestCase() {
    image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
  }

  // The program's frame with its wizard and commands; drive discovery finds
  // the image as volume E:.
  void MakeFrame(EngineEntryPoints engineCalls) {
    FrameHooks hooks;
    WizardServices services = DefaultWizardServices();
    const QString volume = image;
    services.discoverDrives = [volume](DRIVERECORDS& records) { records = OneVolume(volume); };
    InstallWizardHook(hooks, services);
    InstallCommandHooks(hooks);
    frame = std::make_unique<CMainFrame>(hooks, std::move(engineCalls));
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  }

  void init() {
    boxes = std::make_unique<ScriptedMessageBoxes>();
    MakeFrame(RealEngineEntryPoints());
  }

  void cleanup() {
    frame->ClearResultViews();
    frame.reset();
    ResetEngine();
    boxes.reset();
  }

  void deletedFileRecoveryFromRunWizardFillsTheViews() {
    RunWizard([this](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_DELETED_FILE_RECOVERY); !failed.isEmpty()) return failed;
      STEP_CHECK(!Clickable(sheet, QWizard::FinishButton));
      STEP_CHECK(ClickTreeItem(sheet.drivePage().driveTree(), QStringLiteral("E:")));
      STEP_CHECK(sheet.drivePage().captionText() == QStringLiteral("Selected E:"));
      STEP_CHECK(Clickable(sheet, QWizard::FinishButton));
      sheet.button(QWizard::FinishButton)->click();
      STEP_CHECK(sheet.result() == QDialog::Accepted);
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QCOMPARE(QString::fromStdU16String(session.sourceName), image);
    VerifyScanLogged(QStringLiteral("E:"));
    VerifyDeletedFilesShown();
    QVERIFY(frame->scanInfoDirty());
    QVERIFY(frame->Action(ID_SAVE_SCAN_INFO)->isEnabled());
    QVERIFY(boxes->shown.empty());
  }

  // With an unsaved scan on screen, choosing a new source asks first; until
  // the new scan really starts the results stay, readable from their own
  // source: when the new source fails to open, and when the wizard is
  // cancelled on the file-type page.
  void resultsStayUntilTheNewScanStarts() {
    RunWizard([](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_DELETED_FILE_RECOVERY); !failed.isEmpty()) return failed;
      STEP_CHECK(ClickTreeItem(sheet.drivePage().driveTree(), QStringLiteral("E:")));
      sheet.button(QWizard::FinishButton)->click();
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QVERIFY(frame->scanInfoDirty());
    const NODE* shown = session.itemRoot;
    const QStringList names = ContentsNames(*frame);
    auto resultsIntact = [this, shown, &names] {
      std::vector<std::uint8_t> boot(512);
      return session.itemRoot == shown && frame->folderTree().HasItems() && ContentsNames(*frame) == names &&
             QString::fromStdU16String(session.sourceName) == image && session.device.IsOpen() &&
             session.volume->ReadSectors(boot, 0).Clean() && boot[510] == 0x55;
    };
    const QString missing = folder.filePath(QStringLiteral("missing.img"));
    boxes->answers = {BoxAnswer::Cancel, BoxAnswer::No, BoxAnswer::Yes};
    RunWizard([&](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_FORMAT_RECOVERY); !failed.isEmpty()) return failed;
      const std::string volume = sheet.drives.volumes[0].devicePath;
      sheet.drives.volumes[0].devicePath = missing.toStdString();
      STEP_CHECK(ClickTreeItem(sheet.drivePage().driveTree(), QStringLiteral("E:")));
      sheet.button(QWizard::NextButton)->click();  // the save question: Cancel
      STEP_CHECK(sheet.currentId() == PAGE_DRIVES && resultsIntact());
      sheet.button(QWizard::NextButton)->click();  // No; then the volume does not open
      STEP_CHECK(sheet.currentId() == PAGE_DRIVES && resultsIntact());
      sheet.drives.volumes[0].devicePath = volume;
      STEP_CHECK(ClickTreeItem(sheet.drivePage().driveTree(), QStringLiteral("E:")));
      sheet.button(QWizard::NextButton)->click();  // asked once: no question now
      STEP_CHECK(sheet.currentId() == PAGE_SIGNATURES);
      STEP_CHECK(session.itemRoot == shown && frame->folderTree().HasItems());
      sheet.reject();  // "Do you want to close the wizard?": Yes
      STEP_CHECK(sheet.result() == QDialog::Rejected);
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QVERIFY(resultsIntact());
    QVERIFY(frame->scanInfoDirty());
    QStringList texts;
    for (const ShownBox& box : boxes->shown) texts << box.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("Do you want to save scan information?"),
                                 QStringLiteral("Do you want to save scan information?"),
                                 QStringLiteral("Cannot open ") + missing + QStringLiteral(": No such file or directory"),
                                 QStringLiteral("Do you want to close the wizard?")}));
  }

  // An image opened through Image File Processing is offered under "Image
  // Files" below the disks; choosing it and finishing scans it again.
  void anOpenedImageIsOfferedAndScannedByTheWizard() {
    boxes->openFileNames.push_back(image);
    frame->Action(ID_IMAGE_FILE_PROCESSING)->trigger();
    QCOMPARE(frame->sessionImages().files().size(), std::size_t(1));
    const QString path = frame->sessionImages().files()[0].path;
    QCOMPARE(path, QFileInfo(image).canonicalFilePath());
    const QString name = path + QStringLiteral(" (40.00 MB)");
    // The image's scan is unsaved: the wizard asks before the new scan.
    boxes->answers.push_back(BoxAnswer::No);
    RunWizard([this, &path, &name](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_DELETED_FILE_RECOVERY); !failed.isEmpty()) return failed;
      QTreeWidget& tree = sheet.drivePage().driveTree();
      QTreeWidgetItem* root = tree.topLevelItem(0);
      STEP_CHECK(root->childCount() == 3);
      STEP_CHECK(root->child(1)->text(0) == QStringLiteral("Image Files"));
      STEP_CHECK(root->child(2)->text(0) == QStringLiteral("Add image file..."));
      STEP_CHECK(root->child(1)->childCount() == 1);
      STEP_CHECK(ClickTreeItem(tree, name));
      CXtndListBox& information = sheet.drivePage().informationList();
      STEP_CHECK(information.item(0)->text() == QStringLiteral("HDRInformation: ") + name);
      STEP_CHECK(information.item(2)->text() == QStringLiteral("Path: ") + path);
      STEP_CHECK(information.item(3)->text() == QStringLiteral("File System: FAT32"));
      STEP_CHECK(information.item(4)->text() == QStringLiteral("Size: 40.00 MB (41943040 bytes)"));
      STEP_CHECK(Clickable(sheet, QWizard::FinishButton));
      sheet.button(QWizard::FinishButton)->click();
      // The scan of the image opened by the command stays on screen until
      // the new scan starts.
      STEP_CHECK(frame->folderTree().HasItems());
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QCOMPARE(QString::fromStdU16String(session.sourceName), path);
    VerifyScanLogged(name);
    VerifyDeletedFilesShown();
    QCOMPARE(boxes->shown.size(), std::size_t(1));
    QCOMPARE(boxes->shown[0].text, QStringLiteral("Do you want to save scan information?"));
  }

  // Create Image of the volume: the finished copy is offered by the next
  // wizard and scans like the volume it was made from.
  void aCreatedImageIsOfferedByTheNextWizard() {
    const QString copy = folder.filePath(QStringLiteral("copy.qvi"));
    QFile::remove(copy);
    boxes->saveFileNames.push_back(copy);
    RunWizard([](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_CREATE_IMAGE); !failed.isEmpty()) return failed;
      STEP_CHECK(ClickTreeItem(sheet.imagePage().sourceTree(), QStringLiteral("E:")));
      // The image page copies volumes only: images are not offered there.
      STEP_CHECK(sheet.imagePage().sourceTree().findItems(QStringLiteral("Image Files"), Qt::MatchRecursive).isEmpty());
      sheet.imagePage().destinationButton().click();
      STEP_CHECK(Clickable(sheet, QWizard::FinishButton));
      sheet.button(QWizard::FinishButton)->click();
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QCOMPARE(boxes->shown.back().text, QStringLiteral("Imaging of logical drive completed."));
    QCOMPARE(frame->sessionImages().files().size(), std::size_t(1));
    const SESSIONIMAGEFILE made = frame->sessionImages().files()[0];
    QCOMPARE(made.path, QFileInfo(copy).canonicalFilePath());
    QCOMPARE(int{made.fileSystemKind}, int{FS_FAT32});
    // The copy is the volume rounded up to whole 63-sector chunks; the
    // fixture's volume fills its image file.
    const qint64 volumeSectors = QFileInfo(image).size() / 512;
    const qint64 copySectors = (volumeSectors + 62) / 63 * 63;
    QVERIFY(copySectors > volumeSectors);
    QCOMPARE(QFileInfo(made.path).size(), copySectors * 512);
    const QString name = made.path + QStringLiteral(" (%1 MB)").arg(copySectors * 512.0 / (1 << 20), 0, 'f', 2);
    RunWizard([&name](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_DELETED_FILE_RECOVERY); !failed.isEmpty()) return failed;
      STEP_CHECK(ClickTreeItem(sheet.drivePage().driveTree(), name));
      sheet.button(QWizard::FinishButton)->click();
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QCOMPARE(QString::fromStdU16String(session.sourceName), made.path);
    VerifyScanLogged(name);
    VerifyDeletedFilesShown();
  }

  // One file is listed once, under whatever name it was opened, and moves to
  // the end with its newest recognition.
  void theSessionListHoldsEachFileOnce() {
    const QString link = folder.filePath(QStringLiteral("link.qvi"));
    QFile::remove(link);
    QVERIFY(QFile::link(image, link));
    const QString other = folder.filePath(QStringLiteral("other.qvi"));
    QVERIFY(WriteTextFile(other, "x"));
    SessionImageFiles images;
    images.Remember(image, FS_FAT16);
    images.Remember(other, FS_NTFS);
    images.Remember(folder.path() + QStringLiteral("/./") + QFileInfo(link).fileName(), FS_FAT32);
    QCOMPARE(images.files().size(), std::size_t(2));
    QCOMPARE(images.files()[0].path, QFileInfo(other).canonicalFilePath());
    QCOMPARE(images.files()[1].path, QFileInfo(image).canonicalFilePath());
    QCOMPARE(int{images.files()[1].fileSystemKind}, int{FS_FAT32});
  }

  // An imaging stopped at once (the run flag cleared before the copy's first
  // read) leaves the image with a map that claims nothing of it, so it can be
  // gone on with; it is not offered as an image to scan.
  void aStoppedImagingOffersNothing() {
    EngineEntryPoints calls = RealEngineEntryPoints();
    calls.createDriveImage = [real = calls.createDriveImage](const std::u16string& path, const IMAGINGCHOICE& choice,
                                                             IMAGERESULT& result) {
      session.runFlag.store(0);
      return real(path, choice, result);
    };
    MakeFrame(std::move(calls));
    const QString copy = folder.filePath(QStringLiteral("stopped.qvi"));
    boxes->saveFileNames.push_back(copy);
    RunWizard([](CWizardSheet& sheet) -> QString {
      if (QString failed = ToDrivePage(sheet, MODE_CREATE_IMAGE); !failed.isEmpty()) return failed;
      STEP_CHECK(ClickTreeItem(sheet.imagePage().sourceTree(), QStringLiteral("E:")));
      sheet.imagePage().destinationButton().click();
      sheet.button(QWizard::FinishButton)->click();
      return {};
    });
    QCOMPARE(wizardVerdict, QString());
    QCOMPARE(boxes->shown.back().text, QStringLiteral("Imaging of logical drive aborted."));
    QVERIFY(QFile::exists(copy));
    QFile map(copy + QStringLiteral(".map"));
    QVERIFY(map.open(QIODevice::ReadOnly));
    QVERIFY(map.readAll().contains("?"));
    QVERIFY(frame->sessionImages().files().empty());
  }
};

REGISTER_UI_TEST(WizardFrameTest);
#include "wizard_frame_test.moc"

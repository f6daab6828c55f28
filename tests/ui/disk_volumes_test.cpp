// Volumes inside disks in the desktop application, on a disk image made by
// sfdisk, mkfs.vfat and mtools: the wizard's drive page lists an image's
// partitions below it and opens the one chosen; its "Search for lost volumes"
// runs the real search with the progress dialog, below a disk image whose
// table was wiped and below a physical disk; Image File Processing of a disk
// image asks which volume to scan, and scans it.
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "engine/filesystems/file_system_table.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/item_tree.h"
#include "tests/support/recording_host.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/volume_choice_dlg.h"
#include "ui/mainframe/controls.h"
#include "ui/mainframe/main_frame.h"
#include "ui/runner/volume_search_run.h"
#include "ui/mainframe/settings.h"
#include "ui/runner/thread_controller_dialog.h"
#include "ui/wizard/wizard_drive_page.h"
#include "ui/wizard/wizard_main_page.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

constexpr qint64 kDiskBytes = 24 * 1024 * 1024;
constexpr int kFat16Start = 2048;
constexpr int kFat12Start = 34816;

bool Run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
  return RunFixtureTool(QStringList{program} + arguments, input);
}

// An MBR disk: FAT16 "SIXTEEN" (16 MiB, its size in the 16-bit field) at
// sector 2048 and FAT12 "TWELVE" (4 MiB) at 34816, each with a deleted file.
bool MakeDisk(const QTemporaryDir& folder, const QString& disk) {
  QFile file(disk);
  if (!file.open(QIODevice::WriteOnly) || !file.resize(kDiskBytes)) return false;
  file.close();
  const QByteArray table = "label: dos\nstart=2048, size=32768, type=6\nstart=34816, size=8192, type=1\n";
  const QString note = folder.filePath(QStringLiteral("note.txt"));
  if (!Run(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), disk}, table) ||
      !WriteTextFile(note, "a note that was deleted\n")) {
    return false;
  }
  for (const auto& [start, options] : {std::pair{kFat16Start, QStringList{"-F", "16", "-n", "SIXTEEN"}},
                                       std::pair{kFat12Start, QStringList{"-F", "12", "-n", "TWELVE"}}}) {
    const QString sectors = QString::number(start == kFat16Start ? 16384 : 4096);
    const QString at = disk + QStringLiteral("@@%1").arg(qint64{start} * 512);
    if (!Run(QStringLiteral("mkfs.vfat"), options + QStringList{"--offset", QString::number(start), disk, sectors}) ||
        !Run(QStringLiteral("mcopy"), {"-i", at, note, "::/NOTE.TXT"}) ||
        !Run(QStringLiteral("mdel"), {"-i", at, "::/NOTE.TXT"})) {
      return false;
    }
  }
  return true;
}

// A copy of disk whose partition table is gone.
bool WipedCopy(const QString& disk, const QString& copy) {
  if (!QFile::copy(disk, copy)) return false;
  QFile file(copy);
  return file.open(QIODevice::ReadWrite) && file.write(QByteArray(512, '\0')) == 512;
}

// One disk, the given device, with no volumes of its own listed.
DRIVERECORDS OneDisk(const QString& device) {
  DRIVERECORDS records;
  PHYSICALMEDIA disk;
  disk.name = u"Disk # 0 (24.00 MB)";
  disk.model = u"Test Disk";
  disk.interfaceType = u"USB";
  disk.devicePath = device.toStdString();
  records.disks.push_back(disk);
  return records;
}

// Counts the progress dialog's modal showings by their show events, however
// soon the dialog closes again, and lets it close by itself when its
// operation ends (closing it early would leave the worker waiting).
class ProgressDialogWatch final : public QObject {
 public:
  ProgressDialogWatch() { QApplication::instance()->installEventFilter(this); }
  ~ProgressDialogWatch() override { QApplication::instance()->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* dialog = qobject_cast<CThreadControllerDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal()) ++shown;
    return false;
  }
};

QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

}  // namespace

class DiskVolumesTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder;
  QString disk, wiped;
  std::unique_ptr<ScriptedMessageBoxes> boxes;
  RecordingHost engineHost;
  std::unique_ptr<CWizardSheet> sheet;
  std::vector<SESSIONIMAGEFILE> sessionImages;
  QString physicalDisk;

  // A shown wizard on its drive page in mode (1 or 2), its drives loaded.
  CWizardDriveSelectionPage& OpenDrivePage(int mode) {
    WizardServices services;
    services.discoverDrives = [this](DRIVERECORDS& records) { records = OneDisk(physicalDisk); };
    services.sendLogEntry = [](LOGENTRY&) {};
    services.openHelp = [](const QUrl&) {};
    services.freeBytes = [](const QString&) { return std::optional<std::uint64_t>(); };
    services.now = [] { return QDateTime(QDate(2024, 1, 2), QTime(10, 0)); };
    services.imageFiles = [this] { return sessionImages; };
    sheet = std::make_unique<CWizardSheet>(services);
    sheet->show();
    [&] { QTRY_VERIFY(sheet->drives.disks.size() == 1 && sheet->mainPage().optionButton(1).isEnabled()); }();
    sheet->mainPage().optionButton(mode).click();
    sheet->next();
    return sheet->drivePage();
  }

  // The volume the session opened: its kind and where it starts.
  static QString OpenedVolume() {
    if (session.volume == nullptr) return QStringLiteral("none");
    const VOLUMEGEOMETRY& g = session.volume->Geometry();
    return QStringLiteral("%1 at %2").arg(QString::fromLatin1(FileSystemName(g.fileSystemKind))).arg(g.volumeStartSector);
  }

 private slots:
  void initTestCase() {
    disk = folder.filePath(QStringLiteral("disk.qvi"));
    wiped = folder.filePath(QStringLiteral("wiped.qvi"));
    VERIFY_FIXTURE(MakeDisk(folder, disk) && WipedCopy(disk, wiped),
                   (QStringList{QStringLiteral("sfdisk"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"),
                                QStringLiteral("mdel")}));
  }

  void init() {
    boxes = std::make_unique<ScriptedMessageBoxes>();
    session.host = &engineHost;
    sessionImages.clear();
    physicalDisk = folder.filePath(QStringLiteral("no-such-disk"));
    AppSettings().setValue(QString::fromLatin1(kStartUpSetting), 0);
  }

  void cleanup() {
    sheet.reset();
    ResetEngine();
    session.host = nullptr;
    boxes.reset();
  }

  void anImageOfADiskListsItsPartitionsAndOpensTheOneChosen() {
    sessionImages = {{disk, FS_NONE}};
    CWizardDriveSelectionPage& page = OpenDrivePage(1);
    const QList<QTreeWidgetItem*> images =
        page.driveTree().findItems(disk + QStringLiteral(" (24.00 MB)"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(images.size(), 1);
    const QString twelve = QStringLiteral("Partition 2: FAT12 \"TWELVE\" (4.00 MB)");
    QCOMPARE(ChildTexts(images[0]), (QStringList{QStringLiteral("Partition 1: FAT16 \"SIXTEEN\" (16.00 MB)"), twelve,
                                                 QStringLiteral("Search for lost volumes")}));
    page.OnSelectItem(twelve);
    QCOMPARE(images[0]->child(1)->checkState(0), Qt::Checked);
    QCOMPARE(page.informationList().item(0)->text(), QStringLiteral("HDRInformation: ") + twelve);
    QVERIFY(page.informationList().findItems(QStringLiteral("Start Sector: 34816"), Qt::MatchExactly).size() == 1);
    sheet->button(QWizard::FinishButton)->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(OpenedVolume(), QStringLiteral("FAT12 at %1").arg(kFat12Start));
    QCOMPARE(QString::fromStdU16String(session.sourceName), disk);
    QVERIFY(boxes->shown.empty());
  }

  void theSearchBelowADiskImageFindsTheVolumesOfAWipedTable() {
    sessionImages = {{wiped, FS_NONE}};
    CWizardDriveSelectionPage& page = OpenDrivePage(2);
    const std::vector<QTreeWidgetItem*> searches = page.searchItems();
    // One below the physical disk, one below the image.
    QCOMPARE(int(searches.size()), 2);
    QTreeWidgetItem* image = searches[1]->parent();
    QCOMPARE(image->childCount(), 1);
    ProgressDialogWatch progress;
    page.SearchForLostVolumes(searches[1]);
    QCOMPARE(progress.shown, 1);
    const QString sixteen = QStringLiteral("Volume at sector 2048: FAT16 \"SIXTEEN\" (16.00 MB)");
    QCOMPARE(ChildTexts(image), (QStringList{QStringLiteral("Search for lost volumes"), sixteen,
                                             QStringLiteral("Volume at sector 34816: FAT12 \"TWELVE\" (4.00 MB)")}));
    QCOMPARE(session.runFlag.load(), 0);
    // A second search replaces what the first one listed.
    page.SearchForLostVolumes(searches[1]);
    QCOMPARE(image->childCount(), 3);
    QCOMPARE(int(page.diskVolumes().size()), 2);
    page.OnSelectItem(sixteen);
    QVERIFY(page.informationList().findItems(QStringLiteral("Found By: Boot sector"), Qt::MatchExactly).size() == 1);
    sheet->next();
    QCOMPARE(sheet->currentId(), int(PAGE_SIGNATURES));
    QCOMPARE(OpenedVolume(), QStringLiteral("FAT16 at %1").arg(kFat16Start));
  }

  void theSearchBelowAPhysicalDiskListsItsLostVolumes() {
    physicalDisk = wiped;
    CWizardDriveSelectionPage& page = OpenDrivePage(1);
    QTreeWidgetItem* diskItem = page.driveTree().topLevelItem(0)->child(0);
    QCOMPARE(ChildTexts(diskItem), QStringList{QStringLiteral("Search for lost volumes")});
    // A click on the item runs it.
    QTreeWidget& tree = page.driveTree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(diskItem->child(0)).center());
    QTRY_COMPARE(diskItem->childCount(), 3);
    page.OnSelectItem(diskItem->child(2)->text(0));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(OpenedVolume(), QStringLiteral("FAT12 at %1").arg(kFat12Start));
    QCOMPARE(QString::fromStdU16String(session.sourceName), wiped);
  }

  void imageFileProcessingOfADiskImageScansTheVolumeChosen() {
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());
    boxes->openFileNames.push_back(disk);
    QStringList rows;
    HandleNextModal([&rows](QWidget* modal) {
      auto* dialog = qobject_cast<CVolumeChoiceDlg*>(modal);
      if (dialog == nullptr) return;
      for (int row = 0; row < dialog->volumeList().count(); ++row) rows << dialog->volumeList().item(row)->text();
      dialog->volumeList().setCurrentRow(1);
      dialog->okButton().click();
    });
    hooks.imageFileProcessing(frame);
    QCOMPARE(rows, (QStringList{QStringLiteral("Partition 1: FAT16 \"SIXTEEN\" (16.00 MB)"),
                                QStringLiteral("Partition 2: FAT12 \"TWELVE\" (4.00 MB)")}));
    QVERIFY(boxes->shown.empty());
    QCOMPARE(OpenedVolume(), QStringLiteral("FAT12 at %1").arg(kFat12Start));
    QVERIFY(session.itemRoot != nullptr && session.itemRoot->child != nullptr);
    QStringList names;
    for (const NODE* n = session.itemRoot->child; n != nullptr; n = n->next) names << QString::fromStdU16String(n->name);
    QVERIFY2(names.contains(QStringLiteral("xOTE.TXT"), Qt::CaseInsensitive), qPrintable(names.join(u',')));
    // Remembered as a disk image, so the wizard lists its partitions.
    QCOMPARE(int(frame.sessionImages().files().back().fileSystemKind), int(FS_NONE));
    frame.ClearResultViews();
  }

  // A volume known only from a backup boot sector that would end past the
  // source cannot be read and is left out; one found by its own boot sector
  // stays (an image cut short still opens).
  void volumesThatCannotBeThereAreLeftOut() {
    const auto found = [](std::uint64_t start, std::uint64_t sectors, VOLUMEFINDER by) {
      FOUNDVOLUME v;
      v.startSector = start;
      v.sectorCount = sectors;
      v.bytesPerSector = 512;
      v.fileSystemKind = FS_FAT32;
      v.foundBy = by;
      return v;
    };
    VOLUMESEARCH search;
    search.volumes = {found(2048, 4096, VOLUMEFINDER::BackupBootSector),   // ends at the source's end
                      found(6144, 8192, VOLUMEFINDER::BackupBootSector),   // would end past it
                      found(8192, 1 << 20, VOLUMEFINDER::BootSector)};      // cut short, still offered
    LeaveOutImpossibleVolumes(search, 6144ULL * 512);
    QCOMPARE(search.volumes.size(), std::size_t{2});
    QCOMPARE(search.volumes[0].startSector, std::uint64_t{2048});
    QCOMPARE(search.volumes[1].startSector, std::uint64_t{8192});
  }

  void theChoiceDialogSearchesAnImageWithoutATable() {
    CVolumeChoiceDlg dialog(nullptr, wiped, std::nullopt);
    QCOMPARE(dialog.volumeList().count(), 0);
    QVERIFY(!dialog.okButton().isEnabled());
    dialog.searchButton().click();
    QCOMPARE(dialog.volumeList().count(), 2);
    QCOMPARE(dialog.volumeList().item(0)->text(), QStringLiteral("Volume at sector 2048: FAT16 \"SIXTEEN\" (16.00 MB)"));
    dialog.volumeList().setCurrentRow(0);
    QVERIFY(dialog.okButton().isEnabled());
    dialog.okButton().click();
    QVERIFY(dialog.chosen().has_value());
    QCOMPARE(dialog.chosen()->volume.startSector, std::uint64_t{kFat16Start});
  }
};

REGISTER_UI_TEST(DiskVolumesTest);
#include "disk_volumes_test.moc"

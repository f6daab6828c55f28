// Every place the application writes refuses a destination on the source and
// allows the rest: the Save dialog's list and "Other folder...", the wizard's
// image page, and Save Scan Information. The source is an NTFS image attached
// to a loop device and mounted by ntfs-3g, taken as the device and as the
// image file; the destinations are that mount spelt directly, through a link,
// a bind mount and "..", the file system holding the image, and another one.
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "tests/support/mounts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/save_dlg.h"
#include "ui/mainframe/main_frame.h"
#include "ui/wizard/wizard_image_page.h"
#include "ui/wizard/wizard_main_page.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

constexpr qint64 kImageBytes = 24 * 1024 * 1024;
const QString kSaveRefused = QStringLiteral("Data cannot be saved on the drive it is recovered from.");

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

class SaveDestinationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  // The loop device holds the NTFS image, and mount puts it on mnt; bind re-mounts mnt/sub at
  // bind, so both lie on the source.
  std::unique_ptr<LoopDevice> loop;
  std::unique_ptr<Mount> mount;
  std::unique_ptr<Mount> bind;
  std::unique_ptr<QTemporaryDir> elsewhere;  // another file system: /dev/shm
  QString image;

  // Destinations with whether they are refused; the same for both spellings
  // of the source.
  std::vector<std::pair<QString, bool>> Destinations() const {
    // The first five all resolve into the NTFS mount: its root, a folder in it, the symlink to it,
    // the bind of mnt/sub, and mnt/sub/.. leading back to mnt. dir holds the image file but is
    // another file system, so it is allowed.
    return {{Q(dir->path() / "mnt"), true},
            {Q(dir->path() / "mnt/sub"), true},
            {Q(dir->path() / "link"), true},
            {Q(dir->path() / "bind"), true},
            {Q(dir->path() / "mnt/sub/.."), true},
            {Q(dir->path()), false},
            {elsewhere->path(), false}};
  }

 private slots:
  void initTestCase() {
    // When mounting is not possible the whole case is skipped with the reason MountsUnavailable
    // gives.
    if (std::optional<std::string> missing = MountsUnavailable()) UI_SKIP(missing->c_str());
    dir = std::make_unique<TempDir>();
    image = Q(dir->path() / "t.img");
    MakeSparseFile(image.toStdString(), kImageBytes);
    QVERIFY(MakeNtfs(image.toStdString()));
    loop = std::make_unique<LoopDevice>(image.toStdString());
    // An empty device path means the image could not be attached to a loop device.
    QVERIFY(!loop->path().empty());
    mount = std::make_unique<Mount>(Mount::Kind::Ntfs3g, loop->path(), dir->path() / "mnt");
    QVERIFY(mount->mounted());
    // sub is made inside the mounted NTFS, so it is on the source, and it must exist before the
    // bind mount below.
    QVERIFY(QDir().mkpath(Q(dir->path() / "mnt/sub")));
    bind = std::make_unique<Mount>(Mount::Kind::Bind, (dir->path() / "mnt/sub").string(), dir->path() / "bind");
    QVERIFY(bind->mounted());
    std::filesystem::create_directory_symlink(dir->path() / "mnt", dir->path() / "link");
    // A directory under /dev/shm lies on a file system other than the image's and the mount's.
    elsewhere = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/retrova-XXXXXX"));
    QVERIFY(elsewhere->isValid());
  }

  // Teardown runs in reverse order of setup: the bind inside mnt comes down first, then mnt, then
  // the loop device it uses, and dir last because it holds the image and both mount points.
  void cleanupTestCase() {
    bind.reset();
    mount.reset();
    loop.reset();
    elsewhere.reset();
    dir.reset();
  }

  void saveDialogOffersAndAcceptsOnlyWhatIsSafe() {
    const QString mountRoot = Q(dir->path() / "mnt");
    const QString holdingRoot = QStorageInfo(image).rootPath();
    bool mountListed = false;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) mountListed |= volume.rootPath() == mountRoot;
    QVERIFY2(mountListed, "the mount inside the image must be among the mounted volumes, or leaving it out shows nothing");
    for (const QString& source : {QString::fromStdString(loop->path()), image}) {
      QStringList offered;
      {
        CSaveDlg dialog(nullptr, platform::IdentifySource(source.toStdString()), 0);
        // The last combo entry is "Other folder...", so i + 1 < count leaves it out. The braces
        // destroy this dialog before the per-destination dialogs are made.
        for (int i = 0; i + 1 < dialog.destinationCombo().count(); ++i) offered << dialog.destinationCombo().itemData(i).toString();
      }
      QVERIFY2(!offered.contains(mountRoot), qPrintable(source));
      // The file system that merely holds the image is where a one-disk machine saves.
      QVERIFY2(offered.contains(holdingRoot), qPrintable(offered.join(u',')));
      for (const auto& [folder, refused] : Destinations()) {
        ScriptedMessageBoxes boxes;
        boxes.folders.push_back(folder);
        CSaveDlg dialog(nullptr, platform::IdentifySource(source.toStdString()), 0);
        // Choosing the last entry asks for a folder, which the scripted boxes answer with folder.
        dialog.ChooseEntry(dialog.destinationCombo().count() - 1);
        const QString where = source + QStringLiteral(" -> ") + folder;
        // A refused folder leaves the destination empty, keeps OK disabled and shows exactly one
        // box; an allowed one shows none.
        QCOMPARE(dialog.destination().isEmpty(), refused);
        QCOMPARE(dialog.okButton().isEnabled(), !refused);
        QCOMPARE(boxes.shown.size(), std::size_t(refused ? 1 : 0));
        if (refused) QVERIFY2(boxes.shown[0].text.startsWith(kSaveRefused), qPrintable(where + boxes.shown[0].text));
      }
    }
  }

  void imagePageRefusesTheVolumeItCopies() {
    WizardServices services;
    // The fake discovery reports one disk with one partition and one volume, E:, whose device is
    // the loop device, so E: is the source.
    services.discoverDrives = [this](DRIVERECORDS& records) {
      PHYSICALMEDIA disk;
      disk.name = u"Disk # 0";
      disk.partitionCount = 1;
      records.disks.push_back(disk);
      PHYSICALMEDIAPARTITION partition;
      partition.volumeCount = 1;
      records.partitions.push_back(partition);
      PARTITIONLOGICALVOLUMES volume;
      volume.name = u"E:";
      volume.size = QString::number(kImageBytes).toStdU16String();
      volume.devicePath = loop->path();
      records.volumes.push_back(volume);
    };
    // Reporting 1 TiB free (1 << 40) keeps the space check from refusing any destination.
    services.freeBytes = [](const QString&) { return std::optional<std::uint64_t>(1ULL << 40); };
    for (const auto& [folder, refused] : Destinations()) {
      ScriptedMessageBoxes boxes;
      CWizardSheet sheet(services);
      sheet.show();
      // QTRY_VERIFY waits until the sheet's drive discovery has filled in E: and option button 4
      // is enabled.
      QTRY_VERIFY(sheet.drives.volumes.size() == 1 && sheet.mainPage().optionButton(4).isEnabled());
      sheet.mainPage().optionButton(4).click();
      sheet.next();
      sheet.imagePage().OnSelectItem(QStringLiteral("E:"));
      // The save-file prompt opened by OnDestination is answered with copy.qvi in folder.
      boxes.saveFileNames = {folder + QStringLiteral("/copy.qvi")};
      sheet.imagePage().OnDestination();
      QCOMPARE(sheet.imageFileName.isEmpty(), refused);
      QCOMPARE(boxes.shown.size(), std::size_t(refused ? 1 : 0));
      if (refused) QVERIFY(boxes.shown[0].text.startsWith(QStringLiteral("The image file cannot be made on the drive it copies.")));
    }
  }

  void saveScanInformationRefusesTheSourceImage() {
    FrameHooks hooks;
    // The hooks are installed before the frame is built, because the frame is given them.
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, EngineEntryPoints{});
    ScriptedMessageBoxes boxes;
    for (const QString& source : {QString::fromStdString(loop->path()), image}) {
      QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, source.toStdU16String()), 1);
      // The save needs an item tree in the session, so one is put there right after the source
      // opens.
      session.itemRoot = CreateRootAndLost(5);
      for (const auto& [folder, refused] : Destinations()) {
        const QString file = folder + QStringLiteral("/scan.qvs");
        // The name is added to the boxes that persist across the loop, so the next saveScanInfo
        // call's save prompt is answered with this file.
        boxes.saveFileNames.push_back(file);
        QCOMPARE(hooks.saveScanInfo(frame), !refused);
        // A refused destination must not even leave a file behind.
        QCOMPARE(QFile::exists(file), !refused);
        if (refused) {
          QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Scan Information saving failed.")));
          QVERIFY2(boxes.shown.back().text.contains(QStringLiteral("being recovered from")), qPrintable(boxes.shown.back().text));
        }
        // The file is removed so each destination starts without it; for a refused one there is
        // nothing to remove.
        QFile::remove(file);
      }
      // The engine is reset so the next spelling of the source is opened fresh.
      ResetEngine();
    }
  }
};

REGISTER_UI_TEST(SaveDestinationTest);
#include "save_destination_test.moc"

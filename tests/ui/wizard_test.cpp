// The recovery wizard on image files made by mkfs.vfat: each option from the
// main page to Finish, the page flow, the close question, the signature
// page's filter, buttons and size checks, and the image page's space check.
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "tests/support/recording_host.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/fit_check.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/controls.h"
#include "ui/mainframe/settings.h"
#include "ui/wizard/earlier_source.h"
#include "ui/wizard/wizard_drive_page.h"
#include "ui/wizard/wizard_hook.h"
#include "ui/wizard/wizard_image_page.h"
#include "ui/wizard/wizard_main_page.h"
#include "ui/wizard/wizard_signatures_page.h"

namespace {

// Size of each fixture file and, through Records, of each listed volume; the pages' "36.00 MB
// (37748736 bytes)" is 36 × 1024 × 1024.
constexpr qint64 kVolumeBytes = 36 * 1024 * 1024;

// The file is sized first, so its unwritten bytes read as zeros, then formatted as FAT32 with one
// sector per cluster under label; false when the file cannot be made or sized, or the tool fails.
bool MakeFatImage(const QString& path, const QString& label) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !file.resize(kVolumeBytes)) return false;
  file.close();
  return RunFixtureTool({QStringLiteral("mkfs.vfat"), QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                         QStringLiteral("1"), QStringLiteral("-n"), label, path});
}

// One disk with one partition holding the volumes E: and F:, each an image.
DRIVERECORDS Records(const QString& e, const QString& f, const QString& disk) {
  DRIVERECORDS records;
  PHYSICALMEDIA media;
  media.name = u"Disk # 0 (16.00 MB)";
  media.model = u"Test Disk";
  media.interfaceType = u"USB";
  media.serialNumber = u"N/A";
  media.partitionCount = 1;
  // The disk has its own image, which is what the physical mode (option 3, "Disk # 0") opens.
  media.devicePath = disk.toStdString();
  records.disks.push_back(media);
  PHYSICALMEDIAPARTITION partition;
  partition.name = u"/dev/test1 (16.00 MB)";
  partition.volumeCount = 2;
  records.partitions.push_back(partition);
  // Which volume is E: is decided by comparing paths, so e and f must differ; with equal paths
  // both records would be E:.
  for (const QString& path : {e, f}) {
    PARTITIONLOGICALVOLUMES volume;
    volume.name = path == e ? u"E:" : u"F:";
    volume.size = QString::number(kVolumeBytes).toStdU16String();
    volume.volumeName = u"VOL";
    volume.fileSystem = u"FAT32";
    volume.serialNumber = u"1234-ABCD";
    volume.freeSpace = u"N\\A";
    volume.blockSize = u"N\\A";
    volume.driveType = path == e ? 3 : 2;
    volume.devicePath = path.toStdString();
    records.volumes.push_back(volume);
  }
  return records;
}

// A button counts only if it exists and is visible as well as enabled, because a hidden wizard
// button can still report itself enabled.
bool Enabled(QWizard& sheet, QWizard::WizardButton which) {
  QAbstractButton* button = sheet.button(which);
  return button != nullptr && button->isVisible() && button->isEnabled();
}

}  // namespace

class WizardTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder;
  QString imageE, imageF, disk;
  std::unique_ptr<ScriptedMessageBoxes> boxes;
  RecordingHost engineHost;  // what the engine itself tells the user
  // Log entries the sheet hands to the sendLogEntry service, in the order sent.
  std::vector<LOGENTRY> sent;
  // What the freeBytes service reports for any destination; init sets it to exactly one volume's
  // size.
  std::uint64_t freeBytes = 0;
  bool keepsSparseFiles = false;
  QUrl helpOpened;
  // Filled inside discoverDrives, so it holds what the main page shows while the drives load.
  QStringList linesDuringDiscovery;
  // Starts true so that a discovery that never ran fails the check that options were disabled.
  bool optionsEnabledDuringDiscovery = true;
  std::unique_ptr<CWizardSheet> sheet;
  // Handed out by the imageFiles service as a copy each time it is asked.
  std::vector<SESSIONIMAGEFILE> sessionImages;

  // Every service captures this, so the sheet must not outlive the test object; discoverDrives
  // also dereferences sheet, so it relies on discovery running after make_unique has stored the
  // sheet, not inside its constructor.
  WizardServices Services() {
    WizardServices services;
    services.discoverDrives = [this](DRIVERECORDS& records) {
      CXtndListBox& list = sheet->mainPage().descriptionList();
      for (int row = 0; row < list.count(); ++row) linesDuringDiscovery << list.item(row)->text();
      optionsEnabledDuringDiscovery = sheet->mainPage().optionButton(1).isEnabled();
      records = Records(imageE, imageF, disk);
    };
    services.sendLogEntry = [this](LOGENTRY& entry) { sent.push_back(entry); };
    services.openHelp = [this](const QUrl& url) { helpOpened = url; };
    services.freeBytes = [this](const QString&) { return std::optional<std::uint64_t>(freeBytes); };
    services.keepsSparseFiles = [this](const QString&) { return keepsSparseFiles; };
    // A fixed clock makes the proposed image name predictable ("Tue, 05-Sept-2023").
    services.now = [] { return QDateTime(QDate(2023, 9, 5), QTime(10, 0)); };
    services.imageFiles = [this] { return sessionImages; };
    return services;
  }

  // A shown wizard whose drives are loaded, on the main page.
  void Open() {
    // QTRY_VERIFY spins the event loop until discovery has delivered both volumes and the options
    // have been enabled again.
    sheet = std::make_unique<CWizardSheet>(Services());
    sheet->show();
    QTRY_VERIFY(sheet->drives.volumes.size() == 2 && sheet->mainPage().optionButton(1).isEnabled());
  }

  void ChooseMode(int mode) {
    // Clicks the option rather than setting mode, so the page's own click handling runs, and
    // requires Next to be usable before advancing.
    sheet->mainPage().optionButton(mode).click();
    QVERIFY(Enabled(*sheet, QWizard::NextButton));
    sheet->next();
  }

 private slots:
  void initTestCase() {
    imageE = folder.filePath(QStringLiteral("e.img"));
    imageF = folder.filePath(QStringLiteral("f.img"));
    disk = folder.filePath(QStringLiteral("disk.img"));
    // The three images are made once for the whole class; tests that spoil a file copy one first,
    // so later tests still find clean volumes.
    VERIFY_FIXTURE(MakeFatImage(imageE, QStringLiteral("EVOL")) && MakeFatImage(imageF, QStringLiteral("FVOL")) &&
                       MakeFatImage(disk, QStringLiteral("DISK")),
                   QStringList{QStringLiteral("mkfs.vfat")});
  }

  void init() {
    boxes = std::make_unique<ScriptedMessageBoxes>();
    engineHost.messages.clear();
    // The engine's messages go to engineHost, so they can be compared apart from the boxes the
    // wizard itself shows.
    session.host = &engineHost;
    sent.clear();
    freeBytes = kVolumeBytes;
    keepsSparseFiles = false;
    sessionImages.clear();
    // Reset to 0 so cancelAsksAndNoKeepsTheWizard can see the sheet write 1.
    AppSettings().setValue(QString::fromLatin1(kStartUpSetting), 0);
  }

  void cleanup() {
    // The sheet goes before the engine is reset and the host detached; boxes go last, since their
    // destructor unregisters the message-box service.
    sheet.reset();
    ResetEngine();
    session.host = nullptr;
    boxes.reset();
  }

  void nextWaitsForAChoiceAndBackKeepsIt() {
    Open();
    // The main page shows a header line, a blank line and "Loading Drives..." while discovery
    // runs.
    QCOMPARE(linesDuringDiscovery, (QStringList{QStringLiteral("HDRPlease wait..."), QString(),
                                                QStringLiteral("Loading Drives...")}));
    QVERIFY(!optionsEnabledDuringDiscovery);
    QVERIFY(!Enabled(*sheet, QWizard::NextButton));
    sheet->button(QWizard::HelpButton)->click();
    QVERIFY(helpOpened.toLocalFile().endsWith(QStringLiteral("/retrovawizard.htm")));
    CXtndListBox& list = sheet->mainPage().descriptionList();
    QCOMPARE(list.item(0)->text(), QStringLiteral("HDRPlease select appropriate option "));
    QCOMPARE(list.item(2)->text(), QString::fromUtf8("\"Deleted File Recovery\" \u2013 Select this "));
    QCOMPARE(list.item(4)->text(), QStringLiteral("instantly from a FAT, exFAT or NTFS drive."));
    QStringList blurb;
    for (int row = 0; row < list.count(); ++row) blurb << list.item(row)->text();
    // The lines are joined with '|' so a failure message shows the whole text.
    QVERIFY2(!blurb.join(QLatin1Char('|')).contains(QStringLiteral(" ? ")), qPrintable(blurb.join(QLatin1Char('|'))));
    QVERIFY(blurb.contains(QStringLiteral("to create an image of a logical drive ")));
    QCOMPARE(sheet->mainPage().optionButton(3).text(), QStringLiteral("Advanced File Recovery"));
    sheet->mainPage().optionButton(3).click();
    QCOMPARE(sheet->mainPage().captionText(), QStringLiteral("Advanced File Recovery"));
    QCOMPARE(list.item(0)->text(), QStringLiteral("HDRAdvanced File Recovery"));
    // Choosing option 2 unchecks option 3: the options act as one exclusive group.
    sheet->mainPage().optionButton(2).click();
    QVERIFY(!sheet->mainPage().optionButton(3).isChecked());
    sheet->next();
    QCOMPARE(sheet->currentId(), int(PAGE_DRIVES));
    sheet->button(QWizard::HelpButton)->click();
    QVERIFY(helpOpened.toLocalFile().endsWith(QStringLiteral("/undeletelostfilerecovery.htm")));
    QVERIFY(QFileInfo::exists(helpOpened.toLocalFile()));
    sheet->back();
    QCOMPARE(sheet->currentId(), int(PAGE_MAIN));
    QVERIFY(sheet->mainPage().optionButton(2).isChecked());
    QVERIFY(Enabled(*sheet, QWizard::NextButton));
    // The mode kept after Back is the index of the option button clicked.
    QCOMPARE(int(sheet->mode), 2);
  }

  void deletedFileRecoveryOpensTheChosenVolume() {
    Open();
    ChooseMode(1);
    CWizardDriveSelectionPage& page = sheet->drivePage();
    QCOMPARE(sheet->currentId(), int(PAGE_DRIVES));
    // Both volumes lie under the disk item, in record order.
    QTreeWidgetItem* diskItem = page.driveTree().topLevelItem(0)->child(0);
    QCOMPARE(diskItem->text(0), QStringLiteral("Disk # 0 [Test Disk]"));
    QCOMPARE(diskItem->child(0)->text(0), QStringLiteral("E:"));
    QCOMPARE(diskItem->child(1)->text(0), QStringLiteral("F:"));
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    // F: is the second volume record, hence index 1.
    page.OnSelectItem(QStringLiteral("F:"));
    QCOMPARE(page.selectedIndex(), 1);
    QCOMPARE(diskItem->child(1)->checkState(0), Qt::Checked);
    QCOMPARE(page.informationList().item(0)->text(), QStringLiteral("HDRInformation: F:"));
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    // Selecting the root item clears the choice: Finish goes and the information list falls back
    // to the mode's header.
    page.OnSelectItem(QStringLiteral("My Computer"));
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    QCOMPARE(page.informationList().item(0)->text(), QStringLiteral("HDRDeleted File Recovery"));
    page.OnSelectItem(QStringLiteral("E:"));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QVERIFY(session.device.IsOpen());
    QCOMPARE(QString::fromStdU16String(session.sourceName), imageE);
    // Finish sends exactly one log entry, naming the volume and the mode.
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0].processName, QStringLiteral("Selected E:"));
    QCOMPARE(sent[0].description, QStringLiteral("Processing Mode: Deleted File Recovery"));
    const WizardOutcome outcome = OutcomeOf(*sheet);
    QCOMPARE(outcome.mode, 1);
    QVERIFY(outcome.logEntry != nullptr);
  }

  void aVolumeThatCannotBeOpenedKeepsThePage() {
    Open();
    ChooseMode(1);
    // The sheet's drives are edited after discovery, so only the open on Finish sees the missing
    // path.
    sheet->drives.volumes[0].devicePath = folder.filePath(QStringLiteral("missing.img")).toStdString();
    sheet->drivePage().OnSelectItem(QStringLiteral("E:"));
    sheet->button(QWizard::FinishButton)->click();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->currentId(), int(PAGE_DRIVES));
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    QVERIFY(!session.device.IsOpen());
    // The engine's one message says what failed; the page adds no advice
    // about corrupted structures for a volume that was never read.
    QCOMPARE(engineHost.messages, (std::vector<std::string>{"Error: Cannot open " + folder.filePath(QStringLiteral("missing.img")).toStdString() +
                                                            ": No such file or directory"}));
    // No box is shown and nothing is logged: the failure reaches the user only through the engine
    // host.
    QVERIFY(boxes->shown.empty());
    QVERIFY(sent.empty());
    // A volume that opens but holds no file system gets the advice.
    sheet->drives.volumes[0].devicePath = folder.filePath(QStringLiteral("noise.img")).toStdString();
    // 65536 'x' bytes: the file opens but holds no recognisable file system.
    QVERIFY(WriteTextFile(folder.filePath(QStringLiteral("noise.img")), QByteArray(65536, 'x')));
    sheet->drivePage().OnSelectItem(QStringLiteral("E:"));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(boxes->shown.size(), std::size_t(1));
    QCOMPARE(boxes->shown[0].text,
             QStringLiteral("Failed to open drive.\nCritical disk structures corrupted\nPlease use Advanced File "
                            "Recovery."));
  }

  void formatRecoveryChoosesFileTypes() {
    Open();
    ChooseMode(2);
    sheet->drivePage().OnSelectItem(QStringLiteral("F:"));
    QVERIFY(Enabled(*sheet, QWizard::NextButton));
    sheet->next();
    QCOMPARE(sheet->currentId(), int(PAGE_SIGNATURES));
    // The signature catalogue is loaded on entering this page.
    QVERIFY(!session.signatureList.empty());
    QCOMPARE(sent.back().description, QStringLiteral("Processing Mode: Format Recovery"));
    CWizardSignaturesPage& page = sheet->signaturesPage();
    // The catalogue's preselected types can be searched at once.
    const auto preselected = std::count_if(session.signatureList.begin(), session.signatureList.end(),
                                           [](const FILESIGNATURE& record) { return record.selected == 1; });
    QVERIFY(preselected > 0);
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    // Finish is usable at once because the catalogue's preselected types already count as chosen.
    QCOMPARE(page.searchedText(), QStringLiteral("%1 of %2 file types will be searched.")
                                      .arg(preselected)
                                      .arg(session.signatureList.size()));
    QCOMPARE(page.categoryBox().currentText(), QStringLiteral("All"));
    QCOMPARE(page.typeList().topLevelItemCount(), int(session.signatureList.size()));
    page.categoryBox().setCurrentText(QStringLiteral("All"));
    page.deselectAllButton().click();
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    QCOMPARE(page.searchedText(), QStringLiteral("0 of %1 file types will be searched.").arg(session.signatureList.size()));

    // Only one category shown: Select All checks only its types.
    const QString category = page.categoryBox().itemText(0);
    page.categoryBox().setCurrentText(category);
    const int shown = page.typeList().topLevelItemCount();
    QVERIFY(shown > 0 && shown < int(session.signatureList.size()));
    page.selectAllButton().click();
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    int selected = 0;
    for (const FILESIGNATURE& record : session.signatureList) {
      selected += record.selected;
      // After Select All on one category, a record is selected exactly when its category is the
      // one shown.
      QCOMPARE(record.selected == 1, QString::fromLatin1(record.category) == category);
    }
    QCOMPARE(selected, shown);
    // Deselect All on another category keeps the hidden choices and Finish,
    // and the page says the search is not narrowed to what is shown.
    page.categoryBox().setCurrentText(page.categoryBox().itemText(1));
    QCOMPARE(page.searchedText(), QStringLiteral("%1 of %2 file types will be searched, not only the %3 types shown.")
                                      .arg(shown)
                                      .arg(session.signatureList.size())
                                      .arg(page.categoryBox().itemText(1)));
    page.deselectAllButton().click();
    // Finish stays usable because the first category's ticks are still held while another category
    // is shown.
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    // Unchecking the shown types of the first category one by one disables Finish.
    page.categoryBox().setCurrentText(category);
    for (int row = 0; row < page.typeList().topLevelItemCount(); ++row) {
      page.typeList().topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    }
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    page.typeList().topLevelItem(0)->setCheckState(0, Qt::Checked);
    page.typeList().topLevelItem(1)->setCheckState(0, Qt::Checked);
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));

    // Switching to GB resets the value to 1 and allows one digit only.
    page.unitBox().setCurrentText(QStringLiteral("GB"));
    QCOMPARE(page.sizeEdit().text(), QStringLiteral("1"));
    QCOMPARE(page.sizeEdit().maxLength(), 1);
    // Backspace and then typing 4 go through the typing path, not setText.
    QTest::keyClick(&page.sizeEdit(), Qt::Key_Backspace);
    QTest::keyClicks(&page.sizeEdit(), QStringLiteral("4"));
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    // After Finish the list keeps only the two ticked types.
    QCOMPARE(session.signatureList.size(), std::size_t(2));
    // 4 GB does not fit the 32-bit field: it is stored as its largest value.
    const std::uint32_t storedSize = session.signatureList[0].userSize;
    // 4 GB is 4294967296 bytes, one more than the largest 32-bit value, 4294967295.
    QCOMPARE(storedSize, 4294967295u);
    QCOMPARE(sent.back().description, QStringLiteral("2 file type(s) to search"));
  }

  void fileSizeChecks_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    // An empty message means no box; 4096 MB and 4194304 KB are both exactly 4 GB, the top of the
    // range, and are accepted, while 0 KB and 5 GB fall outside it.
    QTest::newRow("5 GB") << "GB" << "5" << false << "Please provide value in range of 1KB to 4GB";
    QTest::newRow("4 GB") << "GB" << "4" << true << "";
    QTest::newRow("0 KB") << "KB" << "0" << false << "Please provide value in range of 1KB to 4GB";
    QTest::newRow("4096 MB") << "MB" << "4096" << true << "";
    QTest::newRow("4194304 KB") << "KB" << "4194304" << true << "";
  }

  void fileSizeChecks() {
    QFETCH(QString, unit);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    Open();
    // Option 3 works on the physical disk, which has no file system, hence FS_NONE.
    ChooseMode(3);
    QCOMPARE(sheet->drivePage().captionText(), QStringLiteral("Please select physical drive to process"));
    sheet->drivePage().OnSelectItem(QStringLiteral("Disk # 0 (16.00 MB)"));
    QCOMPARE(sheet->drivePage().informationList().item(2)->text(), QStringLiteral("Name: Test Disk"));
    sheet->next();
    QCOMPARE(sheet->currentId(), int(PAGE_SIGNATURES));
    QCOMPARE(SessionVolumeInfo().fileSystemKind, std::uint8_t(FS_NONE));
    CWizardSignaturesPage& page = sheet->signaturesPage();
    page.selectAllButton().click();
    page.unitBox().setCurrentText(unit);
    page.sizeEdit().clear();
    // Earlier boxes are dropped so only those raised by typing are compared.
    boxes->shown.clear();
    // keyClicks sends one key per character, so the check runs on every prefix; each prefix of an
    // accepted row is itself in range, so only refused rows raise a box.
    QTest::keyClicks(&page.sizeEdit(), typed);
    QCOMPARE(Enabled(*sheet, QWizard::FinishButton), accepted);
    QCOMPARE(boxes->shown.empty() ? QString() : boxes->shown.back().text, message);
  }

  void losingFocusChecksTheNumberAlone() {
    Open();
    ChooseMode(2);
    sheet->drivePage().OnSelectItem(QStringLiteral("E:"));
    sheet->next();
    CWizardSignaturesPage& page = sheet->signaturesPage();
    page.selectAllButton().click();
    // setText then an explicit OnSizeKillFocus checks the whole number at once; as in the KB row
    // above, 4194304 is exactly 4 GB and 4194305 is one over.
    page.sizeEdit().setText(QStringLiteral("4194305"));
    page.OnSizeKillFocus();
    // The focus-loss message ends with a full stop, unlike the typing check's, and the comparison
    // is exact.
    QCOMPARE(boxes->shown.back().text, QStringLiteral("Please provide value in range of 1KB to 4GB."));
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    page.sizeEdit().setText(QStringLiteral("4194304"));
    page.OnSizeKillFocus();
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
  }

  void cancelAsksAndNoKeepsTheWizard() {
    Open();
    sheet->mainPage().startUpBox().setChecked(true);
    boxes->answers = {BoxAnswer::No};
    // The answer No keeps the sheet open; each reject consumes one scripted answer.
    sheet->reject();
    QVERIFY(sheet->isVisible());
    QCOMPARE(boxes->shown.back().text, QStringLiteral("Do you want to close the wizard?"));
    QCOMPARE(boxes->shown.back().caption, QStringLiteral("Confirm"));
    boxes->answers = {BoxAnswer::Yes};
    sheet->reject();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(sheet->result(), int(QDialog::Rejected));
    // The sheet is destroyed before the setting is read, so the check covers whatever it writes on
    // closing or on destruction.
    sheet.reset();
    QCOMPARE(AppSettings().value(QString::fromLatin1(kStartUpSetting)).toInt(), 1);
  }

  void createImageChecksTheRoomAndOpensTheVolume() {
    Open();
    ChooseMode(4);
    CWizardImagePage& page = sheet->imagePage();
    QCOMPARE(sheet->currentId(), int(PAGE_IMAGE));
    // The destination button waits for a source volume.
    QVERIFY(!page.destinationButton().isEnabled());
    page.OnSelectItem(QStringLiteral("F:"));
    QVERIFY(page.destinationButton().isEnabled());
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    const QString target = folder.filePath(QStringLiteral("copy"));
    // One byte short is refused; exactly enough is accepted.
    freeBytes = kVolumeBytes - 1;
    boxes->saveFileNames = {target};
    page.OnDestination();
    // The proposed name comes from the fixed clock in Services.
    QCOMPARE(boxes->lastProposedName, QStringLiteral("QV_RVQ_Image # Tue, 05-Sept-2023"));
    QCOMPARE(boxes->shown.back().text,
             QStringLiteral("Insufficient disk space to create disk image.\nPlease choose different location."));
    // After a refusal the path label shows its bare caption and no file name is kept.
    QCOMPARE(page.pathLabel().text(), QStringLiteral("File Path :"));
    QVERIFY(sheet->imageFileName.isEmpty());
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    freeBytes = kVolumeBytes;
    boxes->saveFileNames = {target};
    page.OnDestination();
    // The sheet keeps only the file name, with the .qvi suffix added to the typed "copy".
    QCOMPARE(sheet->imageFileName, QStringLiteral("copy.qvi"));
    // 36.000 MB is freeBytes at exactly kVolumeBytes.
    QCOMPARE(page.spaceLabel().text(), QStringLiteral("Space Available :  36.000 MB"));
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    // Back returns to the main page with Create Image still chosen.
    sheet->back();
    QCOMPARE(sheet->currentId(), int(PAGE_MAIN));
    QVERIFY(sheet->mainPage().optionButton(4).isChecked());
    sheet->next();
    // After Back and Next the source must be chosen again before Finish is usable.
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    page.OnSelectItem(QStringLiteral("F:"));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdU16String(session.sourceName), imageF);
    QCOMPARE(sent.back().processName, QStringLiteral("Imaging Disk :F:,  Serial:1234-ABCD"));
    // The log names the destination's folder, not the file.
    QCOMPARE(sent.back().description, QStringLiteral("To Location %1").arg(folder.path()));
  }

  // Results of an earlier scan read from their own source again once the
  // imaging of another volume has ended.
  void imagingGivesTheEarlierSourceBack() {
    // An earlier scan is set up directly through the engine, before the wizard opens, as the
    // source to come back to.
    QCOMPARE(OpenSource(u'E', SOURCE_LOGICAL_DRIVE, imageE.toStdU16String()), 1);
    session.itemRoot = CreateRootAndLost(5);
    const VOLUMEINFO earlierVolume = SessionVolumeInfo();
    Open();
    ChooseMode(4);
    sheet->imagePage().OnSelectItem(QStringLiteral("F:"));
    boxes->saveFileNames = {folder.filePath(QStringLiteral("earlier.qvi"))};
    sheet->imagePage().OnDestination();
    sheet->button(QWizard::FinishButton)->click();
    // Right after Finish the session points at the imaged volume F:; the earlier source returns
    // only through afterOperation.
    QCOMPARE(QString::fromStdU16String(session.sourceName), imageF);
    QVERIFY(session.itemRoot != nullptr);
    WizardOutcome outcome = OutcomeOf(*sheet);
    QVERIFY(outcome.afterOperation);
    outcome.afterOperation();
    QCOMPARE(QString::fromStdU16String(session.sourceName), imageE);
    QVERIFY(session.device.IsOpen());
    const std::uint64_t restoredSectors = SessionVolumeInfo().totalSectors;
    const std::uint64_t earlierSectors = earlierVolume.totalSectors;
    QCOMPARE(restoredSectors, earlierSectors);
    // The label read through the restored source is the earlier volume's.
    std::vector<std::uint8_t> boot(512);
    QVERIFY(session.volume->ReadSectors(boot, 0).Clean());
    // A FAT32 boot sector holds the volume label at byte 71; its first four bytes are compared
    // because the label given to MakeFatImage is four characters long.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(boot.data()) + 71, 4), QByteArray("EVOL"));
  }

  // The session's image files: under their own node below the disks in the
  // logical modes (a file that is gone is left out), never in the physical
  // mode; chosen, one opens as an image file and the job goes on as for a
  // volume.
  void imageFilesAreOfferedInTheLogicalModes() {
    const QString sessionImage = folder.filePath(QStringLiteral("session.qvi"));
    QVERIFY(QFile::copy(imageF, sessionImage));
    // gone.qvi is never created, so the tree must list only the copy, and under the FAT32 kind
    // given here.
    sessionImages = {{folder.filePath(QStringLiteral("gone.qvi")), FS_FAT16}, {sessionImage, FS_FAT32}};
    const QString name = sessionImage + QStringLiteral(" (36.00 MB)");
    Open();
    ChooseMode(1);
    CWizardDriveSelectionPage& page = sheet->drivePage();
    QTreeWidgetItem* root = page.driveTree().topLevelItem(0);
    QCOMPARE(root->childCount(), 3);
    QCOMPARE(root->child(1)->text(0), QStringLiteral("Image Files"));
    QCOMPARE(root->child(2)->text(0), QStringLiteral("Add image file..."));
    QCOMPARE(root->child(1)->childCount(), 1);
    QCOMPARE(root->child(1)->child(0)->text(0), name);
    page.OnSelectItem(name);
    // The image file follows the two volumes, hence index 2.
    QCOMPARE(page.selectedIndex(), 2);
    QCOMPARE(root->child(1)->child(0)->checkState(0), Qt::Checked);
    QCOMPARE(page.captionText(), QStringLiteral("Selected ") + name);
    QStringList information;
    for (int row = 0; row < page.informationList().count(); ++row) information << page.informationList().item(row)->text();
    QCOMPARE(information, (QStringList{QStringLiteral("HDRInformation: ") + name, QString(), QStringLiteral("Path: ") + sessionImage,
                                       QStringLiteral("File System: FAT32"),
                                       QStringLiteral("Size: 36.00 MB (37748736 bytes)")}));
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    // Advanced File Recovery lists disks only.
    sheet->back();
    ChooseMode(3);
    QVERIFY(page.driveTree().findItems(QStringLiteral("Image Files"), Qt::MatchRecursive).isEmpty());
    // In the physical mode the disk is the only selectable item.
    QCOMPARE(int(page.selectableItems().size()), 1);
    // Format Recovery of the image: opened as an image file, then the file types.
    sheet->back();
    ChooseMode(2);
    page.OnSelectItem(name);
    sheet->next();
    QCOMPARE(sheet->currentId(), int(PAGE_SIGNATURES));
    QCOMPARE(QString::fromStdU16String(session.sourceName), sessionImage);
    // The file system kind read after opening is FAT32, matching the listed entry.
    QCOMPARE(int{SessionVolumeInfo().fileSystemKind}, int{FS_FAT32});
    QCOMPARE(sent.back().processName, QStringLiteral("Selected ") + name);
    QCOMPARE(sent.back().description, QStringLiteral("Processing Mode: Format Recovery"));
  }

  // An image file not opened before is added from the page itself, and
  // chosen like the others.
  void anImageFileIsAddedFromTheDrivePage() {
    Open();
    ChooseMode(1);
    CWizardDriveSelectionPage& page = sheet->drivePage();
    QVERIFY(page.addImageItem() != nullptr);
    const QString added = folder.filePath(QStringLiteral("added.img"));
    // An existing copy is reused, so the test still works when the folder already holds one.
    QVERIFY(QFile::exists(added) || QFile::copy(imageE, added));
    boxes->openFileNames.push_back(added);
    // The click is emitted as a signal rather than simulated with the mouse; it asks the scripted
    // service for a file to open.
    emit page.driveTree().itemClicked(page.addImageItem(), 0);
    const QString name = added + QStringLiteral(" (36.00 MB)");
    QCOMPARE(page.driveTree().findItems(name, Qt::MatchRecursive).size(), 1);
    page.OnSelectItem(name);
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(QString::fromStdU16String(session.sourceName), added);
    // Advanced File Recovery lists disks only.
    Open();
    ChooseMode(3);
    QVERIFY(sheet->drivePage().addImageItem() == nullptr);
  }

  void anImageThatNoLongerOpensKeepsThePage() {
    const QString spoilt = folder.filePath(QStringLiteral("spoilt.qvi"));
    QVERIFY(QFile::copy(imageE, spoilt));
    sessionImages = {{spoilt, FS_FAT32}};
    Open();
    ChooseMode(1);
    // Overwritten after it was listed: no file system can be recognised.
    {
      QFile file(spoilt);
      // Opening WriteOnly truncates the file, so it now holds only 8192 'x' bytes.
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.write(QByteArray(8192, 'x')) == 8192);
    }
    sheet->drivePage().OnSelectItem(spoilt + QStringLiteral(" (36.00 MB)"));
    sheet->button(QWizard::FinishButton)->click();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->currentId(), int(PAGE_DRIVES));
    QVERIFY(!Enabled(*sheet, QWizard::FinishButton));
    QVERIFY(!session.device.IsOpen());
    QCOMPARE(boxes->shown.size(), std::size_t(1));
    // Unlike a volume that fails to open, this failure is reported through a box, and nothing is
    // logged.
    QCOMPARE(boxes->shown.back().text, QStringLiteral("Failed to open image file or image file is not valid"));
    QVERIFY(sent.empty());
  }

  // Back to the drive page and Next again loads the catalogue afresh; the
  // types the user ticked stay ticked, and the list shows what Finish
  // searches for.
  void backAndNextKeepTheTicks() {
    Open();
    ChooseMode(2);
    sheet->drivePage().OnSelectItem(QStringLiteral("E:"));
    sheet->next();
    CWizardSignaturesPage& page = sheet->signaturesPage();
    QTreeWidget& list = page.typeList();
    std::vector<std::uint8_t> preselected;
    for (const FILESIGNATURE& record : session.signatureList) preselected.push_back(record.selected);
    // More than two types must be preselected, so Deselect All clears ticks a fresh load would
    // bring back.
    QVERIFY(std::count(preselected.begin(), preselected.end(), 1) > 2);
    page.deselectAllButton().click();
    // Two types the catalogue does not preselect, so a fresh load would lose them.
    QStringList ticked;
    for (int row = 0; row < list.topLevelItemCount() && ticked.size() < 2; ++row) {
      // Rows are indexed like the records, which holds while the list shows all categories in
      // catalogue order.
      if (preselected[row] == 0) {
        list.topLevelItem(row)->setCheckState(0, Qt::Checked);
        ticked << list.topLevelItem(row)->text(0);
      }
    }
    QCOMPARE(ticked.size(), 2);
    const QString category = page.categoryBox().itemText(1);
    // A category other than the first is shown before Back, to check that it is kept.
    page.categoryBox().setCurrentText(category);
    sheet->back();
    QCOMPARE(sheet->currentId(), int(PAGE_DRIVES));
    sheet->next();
    QCOMPARE(sheet->currentId(), int(PAGE_SIGNATURES));
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));  // the kept ticks can be searched at once
    QCOMPARE(page.categoryBox().currentText(), category);
    page.categoryBox().setCurrentText(QStringLiteral("All"));
    QCOMPARE(list.topLevelItemCount(), int(session.signatureList.size()));
    QStringList shownTicked, selected;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      if (list.topLevelItem(row)->checkState(0) == Qt::Checked) shownTicked << list.topLevelItem(row)->text(0);
      if (session.signatureList[row].selected == 1) selected << QString::fromLatin1(session.signatureList[row].typeName);
    }
    QCOMPARE(shownTicked, ticked);
    // Both lists are built in row order, so equality also shows the displayed ticks match the
    // records.
    QCOMPARE(selected, ticked);
    page.sizeEdit().setText(QStringLiteral("2"));
    // setText("2") then typing "0" leaves "20", which passes the typing check.
    QTest::keyClicks(&page.sizeEdit(), QStringLiteral("0"));
    QVERIFY(Enabled(*sheet, QWizard::FinishButton));
    sheet->button(QWizard::FinishButton)->click();
    QCOMPARE(session.signatureList.size(), std::size_t(2));
    QCOMPARE(sent.back().description, QStringLiteral("2 file type(s) to search"));
  }

  // Pictures of every page in the build folder, to be looked at; each page
  // fits a small screen, shows its texts whole and keeps the sheet's width.
  void screenshotsOfEveryPage() {
    QStringList problems;
    // A set of one width means every page kept the sheet's width.
    QSet<int> widths;
    const auto save = [&](QWidget& widget, const char* name) {
      problems << ShootAndCheck(widget, QString::fromLatin1(name));
      widths << widget.width();
    };
    sessionImages = {{imageF, FS_FAT32}};
    Open();
    save(*sheet, "wizard-main.png");
    sheet->mainPage().optionButton(2).click();
    save(*sheet, "wizard-main-format.png");
    sheet->next();
    sheet->drivePage().OnSelectItem(QStringLiteral("E:"));
    save(*sheet, "wizard-drives-logical.png");
    sheet->next();
    sheet->signaturesPage().selectAllButton().click();
    save(*sheet, "wizard-signatures.png");
    // Two Backs return from the signature page to the main page.
    sheet->back();
    sheet->back();
    sheet->mainPage().optionButton(3).click();
    sheet->next();
    sheet->drivePage().OnSelectItem(QStringLiteral("Disk # 0 (16.00 MB)"));
    save(*sheet, "wizard-drives-physical.png");
    sheet->back();
    sheet->mainPage().optionButton(4).click();
    sheet->next();
    sheet->imagePage().OnSelectItem(QStringLiteral("E:"));
    boxes->saveFileNames = {folder.filePath(QStringLiteral("shot.qvi"))};
    sheet->imagePage().OnDestination();
    save(*sheet, "wizard-image.png");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(widths.size(), 1);
  }

  // An image chosen again beside the map of its earlier imaging: Yes goes on
  // with it (kept as it is, needing room only for the rest), No replaces it
  // and its map.
  void createImageAsksToResumeTheEarlierImaging() {
    const QString target = folder.filePath(QStringLiteral("earlier.qvi"));
    // The same target is rewritten before each pass, so Yes and No start from identical files.
    for (BoxAnswer answer : {BoxAnswer::Yes, BoxAnswer::No}) {
      QVERIFY(WriteTextFile(target, QByteArray(4096, 'x')));
      // A partial image with a map beside it, which is what makes the sheet ask about resuming.
      QVERIFY(WriteTextFile(target + QStringLiteral(".map"), QByteArray("0 ? 1\n")));
      Open();
      ChooseMode(4);
      sheet->imagePage().OnSelectItem(QStringLiteral("F:"));
      freeBytes = kVolumeBytes - 1;  // enough for the rest, not for a whole image
      boxes->saveFileNames = {target};
      boxes->answers = {answer};
      // Boxes shown before this pass are skipped by indexing from before.
      const std::size_t before = boxes->shown.size();
      sheet->imagePage().OnDestination();
      QVERIFY(boxes->shown.size() > before);
      QCOMPARE(boxes->shown[before].text, QStringLiteral("Resume the earlier imaging?"));
      QCOMPARE(boxes->shown[before].caption, QStringLiteral("Confirm"));
      QCOMPARE(boxes->shown[before].buttons, BoxButtons::YesNo);
      // With one byte short, declining to resume makes a whole image necessary, which does not
      // fit, so the choice is retried with enough room and No again.
      if (answer == BoxAnswer::No) {
        QVERIFY(sheet->imageFileName.isEmpty());  // a whole image needs more room
        freeBytes = kVolumeBytes;
        boxes->saveFileNames = {target};
        boxes->answers = {BoxAnswer::No};
        sheet->imagePage().OnDestination();
      }
      QCOMPARE(sheet->imageFileName, QStringLiteral("earlier.qvi"));
      QCOMPARE(sheet->imageResume, answer == BoxAnswer::Yes);
      sheet->button(QWizard::FinishButton)->click();
      QCOMPARE(sheet->result(), int(QDialog::Accepted));
      QCOMPARE(OutcomeOf(*sheet).imageResume, answer == BoxAnswer::Yes);
      // After Finish the earlier image and its map remain only when the imaging is resumed.
      QCOMPARE(QFile::exists(target), answer == BoxAnswer::Yes);
      QCOMPARE(QFile::exists(target + QStringLiteral(".map")), answer == BoxAnswer::Yes);
      // The sheet is dropped so the next pass opens a fresh one.
      sheet.reset();
    }
  }

  // Short of room where the destination keeps sparse files: the person may
  // accept a sparse image; elsewhere the old refusal stands.
  void createImageShortOfRoomMayGoSparse() {
    Open();
    ChooseMode(4);
    CWizardImagePage& page = sheet->imagePage();
    page.OnSelectItem(QStringLiteral("F:"));
    const QString target = folder.filePath(QStringLiteral("sparse.qvi"));
    // Half a volume's room with sparse files kept: the sheet offers a sparse image instead of
    // refusing.
    freeBytes = kVolumeBytes / 2;
    keepsSparseFiles = true;
    for (BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
      boxes->saveFileNames = {target};
      boxes->answers = {answer};
      page.OnDestination();
      QVERIFY(boxes->shown.back().text.startsWith(QStringLiteral("Insufficient disk space to create disk image.\nThe "
                                                                 "destination keeps sparse files")));
      QCOMPARE(boxes->shown.back().buttons, BoxButtons::YesNo);
      // The same sheet is used for both answers: No leaves no file chosen, Yes keeps it and makes
      // Finish usable.
      QCOMPARE(sheet->imageFileName.isEmpty(), answer == BoxAnswer::No);
      QCOMPARE(Enabled(*sheet, QWizard::FinishButton), answer == BoxAnswer::Yes);
    }
    // 18.000 MB is half of kVolumeBytes.
    QCOMPARE(page.spaceLabel().text(), QStringLiteral("Space Available :  18.000 MB"));
    // Without this answer the close question would be unscripted, which fails the test.
    boxes->answers = {BoxAnswer::Yes};  // "Do you want to close the wizard?"
    sheet->reject();
  }

  void imageNamesAndSpaceTexts() {
    // The number is right-aligned in seven characters after "Space Available : ", so 700 KB shows
    // "700.000" and 5 GB shows "  5.000".
    QCOMPARE(SpaceAvailableText(700 * 1024), QStringLiteral("Space Available : 700.000 KB"));
    QCOMPARE(SpaceAvailableText(5ULL << 30), QStringLiteral("Space Available :   5.000 GB"));
    // A leap day, checking that the weekday and date come from the given time.
    QCOMPARE(DefaultImageName(QDateTime(QDate(2024, 2, 29), QTime(0, 0))),
             QStringLiteral("QV_RVQ_Image # Thu, 29-Feb-2024"));
  }
};

// Registers the class under the name "WizardTest", which is the argument that selects it.
REGISTER_UI_TEST(WizardTest);
#include "wizard_test.moc"

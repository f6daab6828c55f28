// Saving: the destination list, the space check, the rename dialog, and Save
// All and Save Selected through the runner on a real FAT image.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDirIterator>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/support/deleted_files_volume.h"
#include "tests/support/failing_disk.h"
#include "tests/support/mounts.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/input_name.h"
#include "ui/commands/save_dlg.h"
#include "frontend/save_summary.h"
#include "frontend/check_logic.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/preview/preview_pane.h"
#include "ui/mainframe/process_list.h"
#include "ui/mainframe/settings.h"

namespace {

// The contents of every regular file below folder, by path relative to it.
QMap<QString, QByteArray> FilesBelow(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QString path = walk.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files.insert(QDir(folder).relativeFilePath(path), file.readAll());
  }
  return files;
}

NODE* ChildEndingWith(NODE* folder, std::u16string_view tail) {
  for (NODE* child = folder->child; child != nullptr; child = child->next) {
    if (child->name.size() >= tail.size() && child->name.compare(child->name.size() - tail.size(), tail.size(), tail) == 0) {
      return child;
    }
  }
  return nullptr;
}

// The file of record number record and size bytes anywhere below folder.
const NODE* FileOfRecord(const NODE* folder, std::uint32_t record, std::uint64_t size) {
  for (const NODE* child = folder->child; child != nullptr; child = child->next) {
    if (!child->IsFolder() && child->id == record && child->size == size) return child;
    if (const NODE* found = FileOfRecord(child, record, size)) return found;
  }
  return nullptr;
}

int LocationCount(const NODE& node) {
  int count = 0;
  for (const LOCATION* location = node.locations; location != nullptr; location = location->next) ++count;
  return count;
}

// While it lives, acts on the next modal widget to appear; act must close it.
// It stops with the scope, so a modal that never came cannot be taken for a
// later one; acted() tells whether it came.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      poll_.stop();
      acted_ = true;
      act_(modal);
    });
    poll_.start(10);
  }
  bool acted() const { return acted_; }

 private:
  std::function<void(QWidget*)> act_;
  QTimer poll_;
  bool acted_ = false;
};

// What the user does in the save dialog: picks "Other folder..." (the last
// entry) from the keyboard and presses OK, or presses Esc. Whatever is wrong
// with the dialog goes to problem; the dialog is closed in any case.
void AnswerSaveDialog(QWidget* modal, bool confirm, const QString& expectedFolder, QString& problem) {
  auto* dialog = qobject_cast<CSaveDlg*>(modal);
  if (dialog == nullptr) {
    problem = QStringLiteral("the modal window is not the save dialog: ") + modal->metaObject()->className();
    modal->close();
    return;
  }
  if (dialog->windowTitle() != QStringLiteral("Save Data")) problem = QStringLiteral("caption ") + dialog->windowTitle();
  // It starts on the folder saved to last, if any: OK is there exactly then.
  if (dialog->okButton().isEnabled() == dialog->destination().isEmpty()) {
    problem = QStringLiteral("OK enabled without a destination, or not with one");
  }
  QComboBox& combo = dialog->destinationCombo();
  combo.setFocus();
  QTest::keyClick(&combo, Qt::Key_End);
  if (dialog->destination() != expectedFolder) problem = QStringLiteral("destination ") + dialog->destination();
  if (confirm) {
    QTest::mouseClick(&dialog->okButton(), Qt::LeftButton);
  } else {
    QTest::keyClick(dialog, Qt::Key_Escape);
  }
  if (dialog->isVisible()) {
    problem = QStringLiteral("the dialog stayed open");
    dialog->reject();
  }
}

}  // namespace

class SaveTest : public QObject {
  Q_OBJECT

 private slots:
  // Pseudo file systems (proc, sysfs, ...) are never offered.
  void destinationListLeavesOutPseudoFileSystems() {
    for (const SAVEDESTINATION& destination : ListSaveDestinations(platform::SourceIdentity{})) {
      QVERIFY(!IsPseudoFileSystem(QStorageInfo(destination.rootPath).fileSystemType()));
    }
  }

  void spaceCheckAtExactlyEnoughAndOneByteShort() {
    ScriptedMessageBoxes boxes;
    QTemporaryDir roomy;
    QTemporaryDir tight;
    boxes.folders = {roomy.path(), tight.path()};
    CSaveDlg dialog(nullptr, {}, 1000);
    dialog.freeSpace = [&](const QString& path) { return path == roomy.path() ? qint64{1000} : qint64{999}; };
    QVERIFY(!dialog.okButton().isEnabled());
    dialog.ChooseEntry(dialog.destinationCombo().count() - 1);  // exactly enough
    QCOMPARE(dialog.destination(), roomy.path());
    QVERIFY(dialog.okButton().isEnabled());
    QVERIFY(boxes.shown.empty());
    dialog.ChooseEntry(dialog.destinationCombo().count() - 1);  // one byte short
    QCOMPARE(boxes.shown.size(), size_t{1});
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Insufficient space to save data."));
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Error"));
    // The earlier accepted destination stays.
    QCOMPARE(dialog.destination(), roomy.path());
    QVERIFY(dialog.okButton().isEnabled());
    QVERIFY(!HasRoomFor(-1, 0));
    QVERIFY(HasRoomFor(0, 0));
  }

  // A folder chosen with "Other folder..." is offered again the next time,
  // while it exists; the dialog is wide enough to read its entries.
  void anOtherFolderIsOfferedAgainNextTime() {
    ScriptedMessageBoxes boxes;
    QTemporaryDir chosen;
    auto gone = std::make_unique<QTemporaryDir>();
    const QString gonePath = gone->path();
    for (const QString& folder : {gonePath, chosen.path()}) {
      boxes.folders = {folder};
      CSaveDlg dialog(nullptr, {}, 0);
      dialog.show();
      QVERIFY(dialog.width() >= 400);
      dialog.ChooseEntry(dialog.destinationCombo().count() - 1);
      QCOMPARE(dialog.destination(), folder);
      dialog.accept();
    }
    gone.reset();
    CSaveDlg again(nullptr, {}, 0);
    QComboBox& entries = again.destinationCombo();
    const int entry = entries.findData(chosen.path());
    QVERIFY(entry >= 0);
    QCOMPARE(entries.findData(gonePath), -1);
    QCOMPARE(entries.itemText(entries.count() - 1), QStringLiteral("Other folder..."));
    again.ChooseEntry(entry);  // taken as it is, without asking for a folder
    QCOMPARE(again.destination(), chosen.path());
    QVERIFY(again.okButton().isEnabled());
    QVERIFY(boxes.folders.empty() && boxes.shown.empty());
  }

  // Browse asks for a folder at once; the dialog starts on the folder saved
  // to last time, and a folder without a label shows its path alone.
  void browseAndTheLastFolder() {
    ScriptedMessageBoxes boxes;
    QTemporaryDir chosen;
    boxes.folders = {chosen.path()};
    {
      CSaveDlg dialog(nullptr, {}, 0);
      dialog.browseButton().click();
      QCOMPARE(dialog.destination(), chosen.path());
      QCOMPARE(dialog.destinationCombo().currentText(), chosen.path());
      QVERIFY(dialog.okButton().isEnabled());
      dialog.accept();
    }
    CSaveDlg again(nullptr, {}, 0);
    QCOMPARE(again.destination(), chosen.path());
    QCOMPARE(again.destinationCombo().currentData().toString(), chosen.path());
    QVERIFY(again.okButton().isEnabled());
    for (int i = 0; i < again.destinationCombo().count(); ++i) {
      QVERIFY2(!again.destinationCombo().itemText(i).endsWith(QStringLiteral("[]")),
               qPrintable(again.destinationCombo().itemText(i)));
    }
    QVERIFY(boxes.shown.empty());
  }

  void theSummaryCountsWhatWasSavedAndHowWell_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("overwritten");
    QTest::addColumn<int>("unread");  // files with unread bytes
    QTest::addColumn<QString>("text");
    const QString head = QStringLiteral("Saving of data completed.\n\n");
    const QString tail = QStringLiteral("\n\nOpen the folder?");
    QTest::newRow("all whole") << 3 << 0 << 0 << head + QStringLiteral("3 files were saved in /b/#") + tail;
    QTest::newRow("one of each") << 1 << 1 << 1
                                 << head + QStringLiteral("1 file was saved in /b/#\n1 file was judged overwritten: another "
                                                          "file has taken some of the data since.\n1 file has bytes "
                                                          "that could not be read, saved as zeros.") + tail;
    QTest::newRow("several") << 9 << 2 << 3
                             << head + QStringLiteral("9 files were saved in /b/#\n2 files were judged overwritten: "
                                                      "another file has taken some of the data since.\n3 files have "
                                                      "bytes that could not be read, saved as zeros.") + tail;
  }

  void theSummaryCountsWhatWasSavedAndHowWell() {
    QFETCH(int, written);
    QFETCH(int, overwritten);
    QFETCH(int, unread);
    QFETCH(QString, text);
    SAVEREPORT report;
    report.saveFolder = "/b/#";
    report.filesWritten = static_cast<std::uint64_t>(written);
    report.gaps.resize(static_cast<std::size_t>(unread) + 1);  // and one cut to its volume, with nothing unread
    for (int i = 0; i < unread; ++i) report.gaps[static_cast<std::size_t>(i)].unreadBytes = 512;
    QCOMPARE(QString::fromStdString(SaveSummaryText(report, static_cast<std::uint64_t>(overwritten))), text);
  }

  void renameDialogRefusesAndKeepsTheWholeExtension() {
    ScriptedMessageBoxes boxes;
    CInputName dialog(nullptr, u"very long name.jpeg");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename"));
    QCOMPARE(dialog.nameEdit().maxLength(), 40);
    QVERIFY(!dialog.okButton().isEnabled());
    dialog.nameEdit().setText(QStringLiteral("name?"));
    QVERIFY(!dialog.okButton().isEnabled());
    QCOMPARE(boxes.shown.size(), size_t{1});
    QVERIFY(boxes.shown[0].text.startsWith(QStringLiteral("A file extension cannot contain following special characters:")));
    dialog.nameEdit().setText(QStringLiteral("my name"));
    QVERIFY(!dialog.okButton().isEnabled());
    QCOMPARE(boxes.shown.size(), size_t{1});  // a blank is refused without a box
    dialog.nameEdit().setText(QStringLiteral("report"));
    QVERIFY(dialog.okButton().isEnabled());
    QTest::mouseClick(&dialog.okButton(), Qt::LeftButton);
    QVERIFY(dialog.result() == u"report.jpeg");
    QVERIFY(NameWithOldExtension(u"report", u"no extension") == u"report");

    // A name of 255 characters without a blank is shown whole, in lines, and
    // the dialog stays narrower than a small screen.
    const std::u16string longName = std::u16string(251, u'n') + u".jpg";
    CInputName wide(nullptr, longName);
    wide.show();
    const auto* shown = wide.findChild<QLabel*>(QStringLiteral("oldName"));
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->text().remove(QLatin1Char('\n')), QString::fromStdU16String(longName));
    QVERIFY(shown->text().count(QLatin1Char('\n')) >= 2);
    QVERIFY2(wide.width() <= 640, qPrintable(QString::number(wide.width())));
    QVERIFY(NameWithOldExtension(u"report", u"trailing.") == u"report");
  }

  void saveAllAndSaveSelectedOnARealImage() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    ScriptedMessageBoxes boxes;
    QString destination;
    FrameHooks hooks;
    InstallCommandHooks(hooks, CommandOptions{[&](CMainFrame&) { return std::optional<std::string>(destination.toStdString()); }});
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    QVERIFY(session.itemRoot != nullptr);
    CQVProcessList& log = frame.processList();

    SetSubtreeChecked(session.itemRoot, 1);
    destination = folder.filePath(QStringLiteral("all"));
    QVERIFY(QDir().mkpath(destination));
    // The summary says where the files went and offers to open the folder.
    QList<QUrl> opened;
    frame.openUrl = [&](const QUrl& url) {
      opened << url;
      return true;
    };
    boxes.answers = {BoxAnswer::Yes};
    hooks.saveAllFiles(frame);
    const QString saveFolder = QDir(destination).filePath(QStringLiteral("#"));
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Saving of data completed.\n\n3 files were saved in %1\n\nOpen the folder?")
                                          .arg(saveFolder));
    QCOMPARE(boxes.shown.back().buttons, BoxButtons::YesNo);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(saveFolder)});
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving all data."));
    QCOMPARE(log.item(log.rowCount() - 2, 1)->text(), QStringLiteral("Process started"));
    QCOMPARE(log.item(log.rowCount() - 1, 1)->text(), QStringLiteral("Processing Completed"));
    const QMap<QString, QByteArray> all = FilesBelow(destination);
    // A deleted short name has lost its first letter; folders and data are kept.
    QCOMPARE(all.size(), 3);
    QVERIFY(all.values().contains(QByteArray("keep this one\n")));
    QVERIFY(all.values().contains(QByteArray("holiday plans\n")));
    const QString letter = all.key(QByteArray("dear reader\n"));
    QVERIFY2(letter.startsWith(QStringLiteral("#/DOCS/")) && letter.endsWith(QStringLiteral("ETTER.TXT")), qPrintable(letter));

    SetSubtreeChecked(session.itemRoot, 0);
    NODE* keep = ChildEndingWith(session.itemRoot, u"EEP.TXT");
    QVERIFY(keep != nullptr);
    keep->checked = 1;
    destination = folder.filePath(QStringLiteral("selected"));
    QVERIFY(QDir().mkpath(destination));
    boxes.answers = {BoxAnswer::No};  // the summary offers to open the folder
    hooks.saveSelectedFiles(frame);
    QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Saving of data completed.")));
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving selected data."));
    const QMap<QString, QByteArray> selected = FilesBelow(destination);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.firstKey(), QStringLiteral("#/") + QString::fromStdU16String(keep->name));
    QCOMPARE(selected.first(), QByteArray("keep this one\n"));
    frame.ClearResultViews();
    ResetEngine();
  }

  // Save All from a failing disk whose sector under NOTE.TXT cannot be read:
  // the note is saved as zeros, the other files whole, the save completes,
  // and a warning names the note and its unread bytes.
  void saveFromAFailingDiskWritesZerosAndGoesOn() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 noteAt = file.readAll().indexOf("holiday plans\n");
    QVERIFY(noteAt > 0 && noteAt % 512 == 0);
    FailingDisk disk(image.toStdString(), {{static_cast<std::uint64_t>(noteAt) + 3, 1}});
    if (!disk.Mounted()) UI_SKIP(disk.Why().c_str());
    ScriptedMessageBoxes boxes;
    const QString destination = folder.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(destination));
    FrameHooks hooks;
    InstallCommandHooks(hooks, CommandOptions{[&](CMainFrame&) { return std::optional<std::string>(destination.toStdString()); }});
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, disk.File().u16string()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    SetSubtreeChecked(session.itemRoot, 1);
    boxes.answers.push_back(BoxAnswer::No);  // the summary offers to open the folder
    hooks.saveAllFiles(frame);
    QVERIFY(boxes.shown.size() >= 2);
    const ShownBox& warning = boxes.shown[boxes.shown.size() - 2];
    QCOMPARE(warning.caption, QStringLiteral("Warning"));
    QVERIFY2(warning.text.startsWith(QStringLiteral("1 saved file is not whole")), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(QStringLiteral("OTE.TXT: 14 bytes unread")), qPrintable(warning.text));
    QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Saving of data completed.")));
    const QMap<QString, QByteArray> saved = FilesBelow(destination);
    QCOMPARE(saved.size(), 3);
    QVERIFY(saved.values().contains(QByteArray("keep this one\n")));
    QVERIFY(saved.values().contains(QByteArray("dear reader\n")));
    QVERIFY(saved.values().contains(QByteArray(14, '\0')));
    frame.ClearResultViews();
    ResetEngine();
  }

  // Deleted NTFS files whose later runs lie only in freed extension records
  // (their attribute lists were cut back at deletion) are saved whole.
  void saveAllBringsBackFilesFromFreedExtensionRecords() {
    QTemporaryDir folder;
    std::vector<SPILLEDFILE> files;
    const std::filesystem::path image = folder.filePath(QStringLiteral("spilled.img")).toStdString();
    if (const std::optional<std::string> why = MountsUnavailable()) UI_SKIP(why->c_str());
    const std::string unmade = MakeNtfsWithSpilledFiles(image, folder.path().toStdString(), files);
    QVERIFY2(unmade.empty(), unmade.c_str());
    ScriptedMessageBoxes boxes;
    const QString destination = folder.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(destination));
    FrameHooks hooks;
    InstallCommandHooks(hooks, CommandOptions{[&](CMainFrame&) { return std::optional<std::string>(destination.toStdString()); }});
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.u16string()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    QVERIFY(session.itemRoot != nullptr);
    SetSubtreeChecked(session.itemRoot, 1);
    boxes.answers.push_back(BoxAnswer::No);  // the summary offers to open the folder
    hooks.saveAllFiles(frame);
    QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Saving of data completed.")));
    const QMap<QString, QByteArray> saved = FilesBelow(destination);
    for (const SPILLEDFILE& file : files) {
      if (!file.deleted) continue;
      const NODE* item = FileOfRecord(session.itemRoot, file.record, file.bytes.size());
      QVERIFY2(item != nullptr, qPrintable(QStringLiteral("record %1 not found").arg(file.record)));
      // The cut list names only the base record: more places came from freed extension records.
      QVERIFY2(LocationCount(*item) >= 2, "the file did not spill into extension records; the test shows nothing");
      const QString path = QStringLiteral("#/Lost/") + QString::fromStdU16String(item->name);
      const QByteArray expected(reinterpret_cast<const char*>(file.bytes.data()), static_cast<qsizetype>(file.bytes.size()));
      QVERIFY2(saved.value(path) == expected, qPrintable(path));
    }
    frame.ClearResultViews();
    ResetEngine();
  }

  // A machine with one disk: the image lies in the folder the person saves
  // into. Save All and Save Selected ask the real save dialog, where the
  // person picks another folder beside the image; the file saved alone is
  // previewed first and saved as the preview showed it.
  void saveCommandsAskTheRealSaveDialog() {
    QTemporaryDir folder;
    AppSettings().remove(QStringLiteral("View/PreviewPane"));  // the pane as a new user finds it: shown
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());
    frame.show();
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    SaveAllThroughTheDialog(frame, boxes, folder.filePath(QStringLiteral("all")));
    if (QTest::currentTestFailed()) return;
    CancelTheDialog(frame, boxes, folder.filePath(QStringLiteral("cancelled")));
    if (QTest::currentTestFailed()) return;
    SaveOneFileThroughTheDialog(frame, boxes, folder.filePath(QStringLiteral("selected")));
    frame.ClearResultViews();
    ResetEngine();
  }

 private:
  // Picks folder in the real dialog and confirms (or, with confirm false,
  // presses Esc) while command runs.
  static void AnswerWithFolder(CMainFrame& frame, ScriptedMessageBoxes& boxes, int command, const QString& folder,
                               bool confirm) {
    QVERIFY(QDir().mkpath(folder));
    boxes.folders.push_back(folder);
    if (confirm) boxes.answers.push_back(BoxAnswer::No);  // the summary offers to open the folder
    QString problem;
    ModalDriver driver([&](QWidget* modal) { AnswerSaveDialog(modal, confirm, folder, problem); });
    frame.Action(command)->trigger();
    QVERIFY2(driver.acted(), "the save dialog never appeared");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // Space on "Root" checks everything, which enables Save All.
  static void SaveAllThroughTheDialog(CMainFrame& frame, ScriptedMessageBoxes& boxes, const QString& folder) {
    frame.folderTree().setFocus();
    QTest::keyClick(&frame.folderTree(), Qt::Key_Space);
    QVERIFY(frame.Action(ID_SAVE_ALL)->isEnabled());
    AnswerWithFolder(frame, boxes, ID_SAVE_ALL, folder, true);
    if (QTest::currentTestFailed()) return;
    CQVProcessList& log = frame.processList();
    QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Saving of data completed.")));
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving all data."));
    QCOMPARE(log.item(log.rowCount() - 2, 1)->text(), QStringLiteral("Process started"));
    QCOMPARE(log.item(log.rowCount() - 1, 1)->text(), QStringLiteral("Processing Completed"));
    const QMap<QString, QByteArray> saved = FilesBelow(folder);
    QCOMPARE(saved.size(), 3);
    QVERIFY(saved.values().contains(QByteArray("keep this one\n")));
    QVERIFY(saved.values().contains(QByteArray("dear reader\n")));
  }

  // Esc in the dialog saves nothing and logs nothing.
  static void CancelTheDialog(CMainFrame& frame, ScriptedMessageBoxes& boxes, const QString& folder) {
    const int rows = frame.processList().rowCount();
    const std::size_t shown = boxes.shown.size();
    AnswerWithFolder(frame, boxes, ID_SAVE_SELECTED, folder, false);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(frame.processList().rowCount(), rows);
    QCOMPARE(boxes.shown.size(), shown);
    QVERIFY(FilesBelow(folder).isEmpty());
  }

  // Space on "Root" again clears every check; one file is checked in the list.
  static void SaveOneFileThroughTheDialog(CMainFrame& frame, ScriptedMessageBoxes& boxes, const QString& folder) {
    QTest::keyClick(&frame.folderTree(), Qt::Key_Space);
    QVERIFY(!frame.Action(ID_SAVE_SELECTED)->isEnabled());
    NODE* keep = ChildEndingWith(session.itemRoot, u"EEP.TXT");
    QVERIFY(keep != nullptr);
    const int row = frame.contentsList().listModel().RowOf(keep);
    QAbstractItemView& list = frame.contentsList().listCtrl();
    list.selectionModel()->setCurrentIndex(list.model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    QVERIFY(QTest::qWaitFor([&] { return !frame.previewPane().Loading(); }, 20000));
    QCOMPARE(frame.previewPane().shownText(), QStringLiteral("keep this one\n"));
    frame.contentsList().ToggleRow(row);
    QVERIFY(frame.Action(ID_SAVE_SELECTED)->isEnabled());
    const int rows = frame.processList().rowCount();
    AnswerWithFolder(frame, boxes, ID_SAVE_SELECTED, folder, true);
    if (QTest::currentTestFailed()) return;
    CQVProcessList& log = frame.processList();
    QVERIFY(boxes.shown.back().text.startsWith(QStringLiteral("Saving of data completed.")));
    QCOMPARE(log.rowCount(), rows + 2);
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving selected data."));
    const QMap<QString, QByteArray> one = FilesBelow(folder);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first(), QByteArray("keep this one\n"));
  }
};

REGISTER_UI_TEST(SaveTest);
#include "save_test.moc"

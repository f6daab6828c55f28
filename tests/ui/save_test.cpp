// Saving: the destination list, the space check, the rename dialog, and Save
// All and Save Selected through the runner on a real FAT image.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/input_name.h"
#include "ui/commands/save_dlg.h"
#include "ui/mainframe/browser/check_logic.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"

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

// Runs act on the next modal widget to appear; act must close it.
void DriveNextModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start(10);
}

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
  if (dialog->okButton().isEnabled()) problem = QStringLiteral("OK enabled before a choice");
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
  void destinationListLeavesOutTheSourceFileSystem() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("source.img"));
    QVERIFY(WriteTextFile(image, QByteArray(4096, '\0')));
    const QString sourceRoot = QStorageInfo(image).rootPath();
    for (const SAVEDESTINATION& destination : ListSaveDestinations(image)) {
      QVERIFY2(destination.rootPath != sourceRoot, qPrintable(destination.rootPath));
      QVERIFY(!IsPseudoFileSystem(QStorageInfo(destination.rootPath).fileSystemType()));
    }
    // A block device source: the file system mounted from it is left out.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
      if (!volume.device().startsWith("/dev/")) continue;
      const QString device = QString::fromLocal8Bit(volume.device());
      QVERIFY(OnSourceFileSystem(volume, device));
      for (const SAVEDESTINATION& destination : ListSaveDestinations(device)) QVERIFY(destination.rootPath != volume.rootPath());
    }
    // A folder picked by hand on the source's file system is refused too.
    ScriptedMessageBoxes boxes;
    boxes.folders.push_back(folder.path());
    CSaveDlg dialog(nullptr, image, 0);
    dialog.ChooseEntry(dialog.destinationCombo().count() - 1);
    QVERIFY(dialog.destination().isEmpty());
    QVERIFY(!dialog.okButton().isEnabled());
    QCOMPARE(boxes.shown.size(), size_t{1});
  }

  void spaceCheckAtExactlyEnoughAndOneByteShort() {
    ScriptedMessageBoxes boxes;
    QTemporaryDir roomy;
    QTemporaryDir tight;
    boxes.folders = {roomy.path(), tight.path()};
    CSaveDlg dialog(nullptr, QString(), 1000);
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
    QVERIFY(NameWithOldExtension(u"report", u"trailing.") == u"report");
  }

  void saveAllAndSaveSelectedOnARealImage() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    if (image.isEmpty()) QSKIP("mkfs.vfat or mtools is not available");
    ScriptedMessageBoxes boxes;
    QString destination;
    FrameHooks hooks;
    InstallCommandHooks(hooks, CommandOptions{[&](CMainFrame&) { return std::optional<std::string>(destination.toStdString()); }});
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    QVERIFY(engine.itemRoot != nullptr);
    CQVProcessList& log = frame.processList();

    SetSubtreeChecked(engine.itemRoot, 1);
    destination = folder.filePath(QStringLiteral("all"));
    QVERIFY(QDir().mkpath(destination));
    hooks.saveAllFiles(frame);
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Saving of data completed."));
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

    SetSubtreeChecked(engine.itemRoot, 0);
    NODE* keep = ChildEndingWith(engine.itemRoot, u"EEP.TXT");
    QVERIFY(keep != nullptr);
    keep->checked = 1;
    destination = folder.filePath(QStringLiteral("selected"));
    QVERIFY(QDir().mkpath(destination));
    hooks.saveSelectedFiles(frame);
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Saving of data completed."));
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving selected data."));
    const QMap<QString, QByteArray> selected = FilesBelow(destination);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.firstKey(), QStringLiteral("#/") + QString::fromStdU16String(keep->name));
    QCOMPARE(selected.first(), QByteArray("keep this one\n"));
    frame.ClearResultViews();
    ResetEngine();
  }

  // Save All and Save Selected ask the real save dialog, where the user picks
  // another folder; the image lies on another file system (the one holding
  // the source is refused as a destination).
  void saveCommandsAskTheRealSaveDialog() {
    QTemporaryDir sourceFolder(QStringLiteral("/dev/shm/retrova-save-XXXXXX"));
    QTemporaryDir saveFolder;
    if (!sourceFolder.isValid() || QStorageInfo(sourceFolder.path()).rootPath() == QStorageInfo(saveFolder.path()).rootPath()) {
      QSKIP("needs /dev/shm on a file system of its own for the image");
    }
    const QString image = MakeSmallFatImage(sourceFolder);
    if (image.isEmpty()) QSKIP("mkfs.vfat or mtools is not available");
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    CQVProcessList& log = frame.processList();

    // Space on "Root" checks everything, which enables Save All.
    frame.folderTree().setFocus();
    QTest::keyClick(&frame.folderTree(), Qt::Key_Space);
    QVERIFY(frame.Action(ID_SAVE_ALL)->isEnabled());
    const QString all = saveFolder.filePath(QStringLiteral("all"));
    QVERIFY(QDir().mkpath(all));
    boxes.folders.push_back(all);
    QString problem;
    DriveNextModal([&](QWidget* modal) { AnswerSaveDialog(modal, true, all, problem); });
    frame.Action(ID_SAVE_ALL)->trigger();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Saving of data completed."));
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving all data."));
    QCOMPARE(log.item(log.rowCount() - 2, 1)->text(), QStringLiteral("Process started"));
    QCOMPARE(log.item(log.rowCount() - 1, 1)->text(), QStringLiteral("Processing Completed"));
    const QMap<QString, QByteArray> saved = FilesBelow(all);
    QCOMPARE(saved.size(), 3);
    QVERIFY(saved.values().contains(QByteArray("keep this one\n")));
    QVERIFY(saved.values().contains(QByteArray("dear reader\n")));

    // Esc in the dialog saves nothing and logs nothing.
    const int rows = log.rowCount();
    const std::size_t shown = boxes.shown.size();
    const QString cancelled = saveFolder.filePath(QStringLiteral("cancelled"));
    QVERIFY(QDir().mkpath(cancelled));
    boxes.folders.push_back(cancelled);
    DriveNextModal([&](QWidget* modal) { AnswerSaveDialog(modal, false, cancelled, problem); });
    frame.Action(ID_SAVE_SELECTED)->trigger();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(log.rowCount(), rows);
    QCOMPARE(boxes.shown.size(), shown);
    QVERIFY(FilesBelow(cancelled).isEmpty());

    // Space on "Root" again clears every check; one file is checked in the list.
    QTest::keyClick(&frame.folderTree(), Qt::Key_Space);
    QVERIFY(!frame.Action(ID_SAVE_SELECTED)->isEnabled());
    NODE* keep = ChildEndingWith(engine.itemRoot, u"EEP.TXT");
    QVERIFY(keep != nullptr);
    frame.contentsList().ToggleRow(frame.contentsList().listModel().RowOf(keep));
    QVERIFY(frame.Action(ID_SAVE_SELECTED)->isEnabled());
    const QString selected = saveFolder.filePath(QStringLiteral("selected"));
    QVERIFY(QDir().mkpath(selected));
    boxes.folders.push_back(selected);
    DriveNextModal([&](QWidget* modal) { AnswerSaveDialog(modal, true, selected, problem); });
    frame.Action(ID_SAVE_SELECTED)->trigger();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(boxes.shown.back().text, QStringLiteral("Saving of data completed."));
    QCOMPARE(log.rowCount(), rows + 2);
    QCOMPARE(log.item(log.rowCount() - 2, 0)->text(), QStringLiteral("Saving selected data."));
    const QMap<QString, QByteArray> one = FilesBelow(selected);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first(), QByteArray("keep this one\n"));
    frame.ClearResultViews();
    ResetEngine();
  }
};

REGISTER_UI_TEST(SaveTest);
#include "save_test.moc"

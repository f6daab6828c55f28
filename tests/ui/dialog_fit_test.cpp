// Every window and dialog of the program on a 1024 x 768 screen: each fits,
// and no text in it is cut off. The pictures go to the screenshot folder for
// review. The wizard's pages are checked where their screenshots are made
// (wizard_test).
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "engine/scan/extraction.h"
#include "tests/ui/support/fake_engine.h"
#include "tests/ui/support/fit_check.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/find_dialog.h"
#include "ui/commands/input_name.h"
#include "ui/commands/save_dlg.h"
#include "frontend/save_summary.h"
#include "ui/commands/volume_choice_dlg.h"
#include "ui/mainframe/about_dlg.h"
#include "ui/mainframe/help_window.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/msg_dlg.h"
#include "ui/mainframe/tip_dlg.h"
#include "ui/runner/thread_controller_dialog.h"

namespace {

// Checks a window as the person would first see it.
QStringList Check(QWidget& window, const QString& name) {
  // The window is shown and must be exposed before anything is shot. If it never appears, one
  // problem is returned and no picture is taken.
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return {name + QStringLiteral(": not shown")};
  return ShootAndCheck(window, name);
}

// The file name has no space or other place to wrap, so each window showing it must fit or elide
// it rather than grow past the screen.
const QString kLongPath = QStringLiteral(
    "/media/backup/recovered-from-the-old-laptop/2023-holiday-pictures-and-the-scanned-letters/"
    "QV_RVQ_Image_Thu_29_Feb_2024_and_a_name_that_has_no_place_to_break_it_at_all_whatsoever.qvi");

}  // namespace

class DialogFitTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets its own scripted message boxes.
  void init() { boxes = std::make_unique<ScriptedMessageBoxes>(); }
  void cleanup() {
    // The problems are taken out with std::exchange and the boxes are released before QVERIFY2.
    // The next test then starts clean even when this check fails and returns early.
    const QStringList found = std::exchange(problems, {});
    boxes.reset();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
  }

  void mainWindowWithEveryPaneAndTheProgressDialog() {
    FakeOperation op;
    op.reports = {{0, 4000}, {1480, 4000}};
    CMainFrame frame(FrameHooks{}, FakeEntryPoints(op));  // at the size it starts with
    // The hook runs on the worker, so the dialog is driven through OnUiThread. Fourteen timer
    // ticks move the progress from 1480 to 2780 of 4000, and the dialog is shot while the
    // operation still holds it open.
    op.onWorker = [&] {
      frame.runner().OnUiThread([&] {
        CThreadControllerDialog& dialog = frame.progressDialog();
        for (int second = 0; second < 14; ++second) {
          dialog.SetProgress(1480 + 100 * second, 4000);
          dialog.OnTimer();
        }
        problems << ShootAndCheck(dialog, QStringLiteral("fit-progress-dialog.png"));
      });
    };
    // The entry is shown while it is still owned here. It is then handed to the runner, after
    // which entry is empty.
    auto entry = std::make_unique<LOGENTRY>();
    entry->processName = QStringLiteral("Processing Image file :") + kLongPath;
    entry->description = QString(28, QLatin1Char('-'));
    frame.ShowLogEntry(*entry);
    frame.runner().currentLogEntry = std::move(entry);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The fast file search runs through the fake entry points. The progress dialog's picture is
    // taken while this call is still running.
    frame.RunOperation(OP_FAST_FILE_SEARCH);
    problems << ShootAndCheck(frame, QStringLiteral("fit-main-window.png"));
    // The main window is shot again with toolbar size 3. Afterwards the size is set back to 2.
    frame.ApplyToolbarSize(3);
    problems << ShootAndCheck(frame, QStringLiteral("fit-main-window-large-toolbar.png"));
    frame.ApplyToolbarSize(2);
  }

  void helpWindow() {
    CHelpWindow help;
    // One help window is checked on two pages, so each page's layout gets its own picture.
    help.ShowPage(QStringLiteral("index.htm"));
    problems << Check(help, QStringLiteral("fit-help.png"));
    help.ShowPage(QStringLiteral("saving.htm"));
    problems << Check(help, QStringLiteral("fit-help-saving.png"));
  }

  void smallDialogs() {
    CAboutDlg about;
    problems << Check(about, QStringLiteral("fit-about.png"));
    CMsgDlg notice;
    problems << Check(notice, QStringLiteral("fit-notice.png"));
    // A single long tip is enough to test how the tip text wraps.
    CTipDlg tips({QStringLiteral("If a drive is failing, use Create Image first and then work on the image with Image "
                                 "File Processing. The drive is read only once.")});
    problems << Check(tips, QStringLiteral("fit-tip-of-the-day.png"));
  }

  void saveAndRenameDialogs() {
    // A remembered temp folder gives the destination list an entry to select at index 0.
    RememberSaveFolder(QDir::tempPath());
    CSaveDlg save(nullptr, {}, 1234);
    save.destinationCombo().setCurrentIndex(0);
    problems << Check(save, QStringLiteral("fit-save-data.png"));
    // A name of more than 200 characters tests that the rename dialog stays within the screen.
    CInputName rename(nullptr, std::u16string(200, u'n') + u" and more of a very long name.jpeg");
    problems << Check(rename, QStringLiteral("fit-rename.png"));
  }

  // An image file with no volume and no partition table: why, and the two searches.
  void volumeChoiceForAnImageWithoutATable() {
    CVolumeChoiceDlg choice(nullptr, kLongPath, std::nullopt);
    problems << Check(choice, QStringLiteral("fit-volume-choice-no-table.png"));
  }

  void findDialogCollapsedAndExpanded() {
    CFindDialog find;
    problems << Check(find, QStringLiteral("fit-find.png"));
    // The find dialog is checked collapsed and again after the options button expands it.
    find.optionsButton().click();
    problems << Check(find, QStringLiteral("fit-find-options.png"));
  }

  // A box with a short text keeps its whole title.
  void messageBoxes() {
    QMessageBox notFound(QMessageBox::Information, kAppTitle, QStringLiteral("Entry not found"), QMessageBox::Ok);
    // The box is widened for its title before it is checked. A short text alone would make the box
    // narrower than its title.
    WidenForTitle(notFound);
    problems << Check(notFound, QStringLiteral("fit-entry-not-found.png"));
    QMessageBox question(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Do you want to save scan information?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    WidenForTitle(question);
    problems << Check(question, QStringLiteral("fit-save-question.png"));
    // A report with a long folder, 1284 files written and three gaps of 4096 unread bytes each
    // produces the longest summary text checked here.
    SAVEREPORT report;
    report.saveFolder = "/media/backup/recovered-from-the-old-laptop/#";
    report.filesWritten = 1284;
    report.gaps.resize(3);
    for (SAVEDWITHGAPS& gap : report.gaps) gap.unreadBytes = 4096;
    QMessageBox summary(QMessageBox::Information, QStringLiteral("Information"), QString::fromStdString(SaveSummaryText(report, 17)),
                        QMessageBox::Yes | QMessageBox::No);
    WidenForTitle(summary);
    problems << Check(summary, QStringLiteral("fit-save-summary.png"));
  }

 private:
  // The scripted boxes live from init to cleanup, so any message box opened during a test is
  // answered by them.
  std::unique_ptr<ScriptedMessageBoxes> boxes;
  QStringList problems;
};

REGISTER_UI_TEST(DialogFitTest);
#include "dialog_fit_test.moc"

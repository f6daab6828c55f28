// The process log: rows, the grey last row, Clear, and the saved text file.
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"

namespace {

const QColor kGrey(200, 200, 200);

// True only when the items in all three columns carry exactly kGrey as their background; any other
// colour in any cell makes the row count as not grey.
bool RowIsGrey(const CQVProcessList& list, int row) {
  for (int column = 0; column < 3; ++column) {
    if (list.item(row, column)->background().color() != kGrey) return false;
  }
  return true;
}

}  // namespace

// Each private slot is one Qt Test case, and REGISTER_UI_TEST below registers the class with the
// UI test runner.
class ProcessLogTest : public QObject {
  Q_OBJECT

 private slots:
  void timeTextPutsTheYearBeforeTheTime() {
    // The layout is weekday, month, two-digit day, four-digit year, then 24-hour time; the 1980
    // case checks that the day, hour and minute are zero-padded.
    QCOMPARE(FormatLogTime(QDateTime(QDate(2011, 3, 7), QTime(14, 5, 9))), QStringLiteral("Mon Mar 07 2011 14:05:09"));
    QCOMPARE(FormatLogTime(QDateTime(QDate(1980, 1, 2), QTime(2, 3, 55))), QStringLiteral("Wed Jan 02 1980 02:03:55"));
  }

  void eachAppendIsANewRowAndOnlyTheLastIsGrey() {
    CQVProcessList list;
    QCOMPARE(list.columnCount(), 3);
    QCOMPARE(list.horizontalHeaderItem(0)->text(), QStringLiteral("Process Name"));
    QCOMPARE(list.horizontalHeaderItem(1)->text(), QStringLiteral("Description"));
    QCOMPARE(list.horizontalHeaderItem(2)->text(), QStringLiteral("Log Time"));
    // logTime starts empty, so the regular expression below passes only if AppendEntry writes the
    // time back into entry.
    LOGENTRY entry{QStringLiteral("Saving selected data."), QStringLiteral("Process started"), {}, LOG_STARTED};
    list.AppendEntry(entry);
    // This pattern fits the FormatLogTime layout, for example "Mon Mar 07 2011 14:05:09".
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                .match(entry.logTime).hasMatch());
    entry.description = QStringLiteral("Processing Completed");
    list.AppendEntry(entry);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.item(0, 0)->text(), list.item(1, 0)->text());
    QCOMPARE(list.item(0, 1)->text(), QStringLiteral("Process started"));  // later changes never alter earlier rows
    QCOMPARE(list.item(1, 1)->text(), QStringLiteral("Processing Completed"));
    // The second row's time is whatever the second append wrote into entry.logTime, so the two
    // rows may differ only in time.
    QCOMPARE(list.item(1, 2)->text(), entry.logTime);
    QVERIFY(!RowIsGrey(list, 0));
    QVERIFY(RowIsGrey(list, 1));
    // After Clear, the next append is both the first and the last row, so it is grey at once.
    list.Clear();
    QCOMPARE(list.rowCount(), 0);
    list.AppendEntry(entry);
    QCOMPARE(list.rowCount(), 1);
    QVERIFY(RowIsGrey(list, 0));
  }

  void rowIconsFollowTheStatus() {
    CQVProcessList list;
    for (std::uint8_t status : {LOG_STARTED, LOG_ABORTED, LOG_COMPLETED}) {
      LOGENTRY entry{QStringLiteral("a"), QStringLiteral("b"), {}, status};
      list.AppendEntry(entry);
    }
    // The icons are compared as rendered 16 by 16 images, pairwise, so each of the three statuses
    // must draw a different picture.
    const QImage started = list.item(0, 0)->icon().pixmap(16, 16).toImage();
    const QImage aborted = list.item(1, 0)->icon().pixmap(16, 16).toImage();
    const QImage completed = list.item(2, 0)->icon().pixmap(16, 16).toImage();
    QVERIFY(!started.isNull());
    QVERIFY(started != aborted);
    QVERIFY(aborted != completed);
    QVERIFY(started != completed);
  }

  void savedLogMatchesTheTextLayoutByteForByte() {
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, EngineEntryPoints{});
    LOGENTRY first{QStringLiteral("Selected sdb1"), QStringLiteral("Processing Mode: Deleted File Recovery"), {}, LOG_STARTED};
    frame.ShowLogEntry(first);
    LOGENTRY second{QStringLiteral("Completed Processing directory structure for sdb1"), QStringLiteral("Processing Mode: Deleted File Recovery"), {}, LOG_COMPLETED};
    frame.ShowLogEntry(second);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    // The scripted boxes answer the save dialog with this path.
    boxes.saveFileNames = {path};
    frame.Action(ID_SAVE_LOG)->trigger();
    QCOMPARE(boxes.lastProposedName, QStringLiteral("Quorvel Retrova ver 1.0.1 Process Log.txt"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Every entry is followed by CRLF and 68 dashes, so the file ends on dashes with no final line
    // break.
    const QByteArray separator = "\r\n" + QByteArray(68, '-');
    // Expected layout: the title line and a blank line, then for each entry its name, and its
    // description and time each after two tabs.
    const QByteArray expected =
        "------------------------Quorvel Retrova v1.0.1  Process Log------------------------\r\n\r\n" + separator +
        "\r\nSelected sdb1\r\n\t\tProcessing Mode: Deleted File Recovery\r\n\t\t" + first.logTime.toLatin1() + separator +
        "\r\nCompleted Processing directory structure for sdb1\r\n\t\tProcessing Mode: Deleted File Recovery\r\n\t\t" +
        second.logTime.toLatin1() + separator;
    QCOMPARE(saved.readAll(), expected);
    QVERIFY(boxes.shown.empty());
  }

  void aLogThatCannotBeCreatedSaysSo() {
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, EngineEntryPoints{});
    LOGENTRY entry{QStringLiteral("a"), QStringLiteral("b"), {}, LOG_STARTED};
    frame.ShowLogEntry(entry);
    QTemporaryDir folder;
    // The folder "missing" does not exist inside the temporary folder, so the log file cannot be
    // created.
    boxes.saveFileNames = {folder.filePath(QStringLiteral("missing/log.txt"))};
    frame.Action(ID_SAVE_LOG)->trigger();
    QCOMPARE(boxes.shown.size(), std::size_t{1});
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Error creating log file"));
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Error"));
    // The failure is reported with the Information icon, even though the caption reads Error.
    QCOMPARE(boxes.shown[0].icon, frontend::MessageIcon::Information);
    // An empty list of names answers the dialog as cancelled, so the box count stays at one.
    boxes.saveFileNames.clear();  // cancelled: nothing happens
    frame.Action(ID_SAVE_LOG)->trigger();
    QCOMPARE(boxes.shown.size(), std::size_t{1});
  }

  // The newest row is shown whole, also when it arrives as the pane appears
  // and when long texts bring a horizontal scroll bar.
  void theNewestRowIsFullyInView() {
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, EngineEntryPoints{});
    frame.resize(1024, 768);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The pane is hidden first, so the first entry arrives as the pane appears again.
    frame.processLogPane().hide();
    std::vector<std::unique_ptr<LOGENTRY>> entries;
    for (int n = 0; n < 12; ++n) {
      // The 80 x's make the process name wider than its column, which brings in the horizontal
      // scroll bar.
      entries.push_back(std::make_unique<LOGENTRY>(LOGENTRY{QStringLiteral("Processing Image file :") + QString(80, QLatin1Char('x')),
                                                            QStringLiteral("row %1").arg(n), {}, LOG_STARTED}));
      frame.ShowLogEntry(*entries.back());
      // The short wait lets layout and scrolling settle before the row's position is read.
      QTest::qWait(20);
      CQVProcessList& list = frame.processList();
      const QRect last = list.visualItemRect(list.item(list.rowCount() - 1, 0));
      // visualItemRect is in viewport coordinates, so the whole row is in view when its top is at
      // least 0 and its bottom is below the viewport height.
      QVERIFY2(last.top() >= 0 && last.bottom() < list.viewport()->height(),
               qPrintable(QStringLiteral("row %1 at %2..%3 of %4").arg(n).arg(last.top()).arg(last.bottom()).arg(list.viewport()->height())));
    }
  }

  void clearCommandEmptiesTheLog() {
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, EngineEntryPoints{});
    LOGENTRY entry{QStringLiteral("a"), QStringLiteral("b"), {}, LOG_STARTED};
    frame.ShowLogEntry(entry);
    QVERIFY(frame.Action(ID_CLEAR_LOG)->isEnabled());
    frame.Action(ID_CLEAR_LOG)->trigger();
    QCOMPARE(frame.processList().rowCount(), 0);
    // With no rows left, Clear and Save Log are both disabled.
    QVERIFY(!frame.Action(ID_CLEAR_LOG)->isEnabled());
    QVERIFY(!frame.Action(ID_SAVE_LOG)->isEnabled());
  }
};

REGISTER_UI_TEST(ProcessLogTest);
#include "process_log_test.moc"

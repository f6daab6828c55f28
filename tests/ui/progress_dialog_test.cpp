// The progress dialog on its own: elapsed time, percentages, and the keys
// that must not end an operation.
#include <QLabel>
#include <QTest>

#include "engine/imaging/rescue_progress.h"
#include "engine/session/session.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/runner/thread_controller_dialog.h"

class ProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void elapsedTimeCarriesIntoHours() {
    CThreadControllerDialog dialog;
    for (int tick = 0; tick < 59 * 60 + 59; ++tick) dialog.OnTimer();
    QCOMPARE(dialog.elapsedText(), QStringLiteral("00:59:59"));
    dialog.OnTimer();
    QCOMPARE(dialog.elapsedText(), QStringLiteral("01:00:00"));
  }

  void percentageIsRedrawnOnlyWhenItChanges() {
    CThreadControllerDialog dialog;
    dialog.SetProgress(1, 3);
    QCOMPARE(dialog.percentageText(), QStringLiteral("33%"));
    dialog.findChild<QLabel*>(QStringLiteral("percentage"))->setText(QStringLiteral("marker"));
    dialog.SetProgress(334, 1000);  // still 33%
    QCOMPARE(dialog.percentageText(), QStringLiteral("marker"));
    dialog.SetProgress(2, 3);
    QCOMPARE(dialog.percentageText(), QStringLiteral("66%"));
    QCOMPARE(ProgressPercentage(~0ull, 1), 0xFFFFFFFFu);  // saturates instead of wrapping
  }

  void escapeAndTheCloseBoxDoNothing() {
    ScriptedMessageBoxes boxes;
    CThreadControllerDialog dialog;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    dialog.CloseProgress();
    QVERIFY(!dialog.isVisible());
    QVERIFY(boxes.shown.empty());
  }

  void rateAndTimeLeftFollowTheProgress() {
    CThreadControllerDialog dialog;
    dialog.SetProgressUnit(ProgressUnit::Sectors, 512);
    dialog.SetPhase(1, 1);
    dialog.SetProgress(20000, 100000);
    dialog.OnTimer();
    dialog.OnTimer();
    // 20000 sectors of 512 bytes in 2 s; 80000 sectors left at that rate.
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 5.1 MB/s    Time left: about 00:00:08"));
    dialog.SetProgressUnit(ProgressUnit::Items, 512);
    dialog.SetPhase(1, 1);
    dialog.SetProgress(300, 900);
    dialog.OnTimer();
    dialog.OnTimer();
    dialog.OnTimer();
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 100 items/s    Time left: about 00:00:06"));
  }

  // An imaging says what it rescued and could not read, its pass, and its own
  // read rate and time left, which the counted ones no longer replace.
  void imagingShowsItsRescueFigures() {
    CThreadControllerDialog dialog;
    dialog.SetProgressUnit(ProgressUnit::Sectors, 512);
    dialog.SetPhase(1, 1);
    RESCUEPROGRESS progress;
    progress.phase = RescuePhase::Scraping;
    progress.rescued = 3ULL << 30;
    progress.nonScraped = 2048;
    progress.bad = 1536;
    progress.failedAreas = 3;
    progress.readRate = 52428800;  // 50 MiB/s
    progress.secondsLeft = 3725;
    dialog.SetImagingStatus(progress);
    QCOMPARE(dialog.imagingText(), QStringLiteral("Rescued: 3.0 GB    Unreadable: 3.5 KB in 3 areas\nScraping failed blocks..."));
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50.0 MB/s    Time left: about 01:02:05"));
    dialog.SetProgress(20000, 100000);
    dialog.OnTimer();
    dialog.OnTimer();
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50.0 MB/s    Time left: about 01:02:05"));
    progress.secondsLeft.reset();
    dialog.SetImagingStatus(progress);
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50.0 MB/s    Time left: about --:--:--"));
  }
};

REGISTER_UI_TEST(ProgressDialogTest);
#include "progress_dialog_test.moc"

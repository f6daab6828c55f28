// The progress dialog on its own: elapsed time, percentages, and the keys
// that must not end an operation.
#include <QLabel>
#include <QProgressBar>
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

  // A steady rate: the rate from the first seconds, time left once the
  // estimates agree, and the same again for a new phase.
  void rateAndTimeLeftFollowTheProgress() {
    CThreadControllerDialog dialog;
    dialog.SetProgressUnit(ProgressUnit::Sectors, 512);
    dialog.SetPhase(1, 1);
    const auto run = [&](std::uint64_t perSecond, std::uint64_t total, int seconds) {
      for (int second = 0; second < seconds; ++second) {
        dialog.SetProgress(perSecond * second, total);
        dialog.OnTimer();
      }
    };
    run(10000, 1000000, 10);  // 10000 sectors of 512 bytes a second
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 5.1 MB/s"));
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("estimating..."));  // not before ten seconds of progress
    dialog.SetProgress(100000, 1000000);
    dialog.OnTimer();
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("about 00:01:30"));  // 900000 left at 10000 a second
    dialog.SetProgressUnit(ProgressUnit::Items, 512);
    dialog.SetPhase(2, 2);
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("estimating..."));
    run(50, 1000, 11);
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50 items/s"));
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("about 00:00:10"));
  }

  // A scan that starts slowly and then runs at its true speed (the case
  // that showed six and a half minutes for 75 seconds): no early guess is
  // shown, and the first one shown is near the truth.
  void timeLeftIsShownOnlyOnceItSettles() {
    TimeLeftEstimate estimate;
    std::uint64_t done = 0;
    const std::uint64_t total = 7500;
    std::vector<std::optional<double>> shown;
    for (int second = 1; second <= 75; ++second) {
      done += second <= 5 ? 20 : 105;  // slow for five seconds, then 105 a second
      estimate.Tick(std::min(done, total), total);
      shown.push_back(estimate.SecondsLeft());
    }
    QVERIFY(!shown[1].has_value() && !shown[4].has_value());
    const auto first = std::find_if(shown.begin(), shown.end(), [](const auto& left) { return left.has_value(); });
    QVERIFY(first != shown.end());
    const int second = static_cast<int>(first - shown.begin()) + 1;
    const double truth = static_cast<double>(total - std::min<std::uint64_t>(total, 100 + (second - 5) * 105)) / 105;
    QVERIFY2(std::abs(**first - truth) <= 0.25 * truth + 2,
             qPrintable(QStringLiteral("at %1 s: %2 s shown, %3 s true").arg(second).arg(**first).arg(truth)));
    for (auto left = first; left != shown.end(); ++left) QVERIFY(left->has_value());  // never taken back
  }

  // The bar shows a sliver from the first unit done and moves between whole
  // percentages; the text keeps whole percentages.
  void theBarMovesFromTheFirstPercent() {
    CThreadControllerDialog dialog;
    dialog.resize(480, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* bar = dialog.findChild<QProgressBar*>();
    const auto filledColumns = [&] {
      const QImage picture = bar->grab().toImage();
      const QColor fill = bar->palette().color(QPalette::Highlight);
      int columns = 0;
      for (int x = 0; x < picture.width(); ++x) {
        const QColor pixel = picture.pixelColor(x, picture.height() / 2);
        if (std::abs(pixel.hue() - fill.hue()) < 20 && pixel.saturation() > 60) ++columns;
      }
      return columns;
    };
    dialog.SetProgress(0, 1000);
    QCOMPARE(filledColumns(), 0);
    dialog.SetProgress(1, 1000);
    const int sliver = filledColumns();
    QVERIFY2(sliver >= 4, qPrintable(QString::number(sliver)));
    QCOMPARE(dialog.percentageText(), QStringLiteral("0%"));
    dialog.SetProgress(30, 1000);
    const int threePercent = filledColumns();
    QVERIFY(threePercent > sliver);
    dialog.SetProgress(35, 1000);  // still 3%, yet the bar moves on
    QCOMPARE(dialog.percentageText(), QStringLiteral("3%"));
    QVERIFY(filledColumns() > threePercent);
    dialog.CloseProgress();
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
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50.0 MB/s"));
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("about 01:02:05"));
    dialog.SetProgress(20000, 100000);
    dialog.OnTimer();
    dialog.OnTimer();
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50.0 MB/s"));
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("about 01:02:05"));
    progress.secondsLeft.reset();
    dialog.SetImagingStatus(progress);
    QCOMPARE(dialog.rateText(), QStringLiteral("Rate: 50.0 MB/s"));
    QCOMPARE(dialog.timeLeftText(), QStringLiteral("estimating..."));
  }
};

REGISTER_UI_TEST(ProgressDialogTest);
#include "progress_dialog_test.moc"

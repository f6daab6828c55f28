// The operation runner and its progress dialog, driven through the real main
// window with a scripted engine entry point.
#include <QAction>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QWindow>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>

#include "engine/session/session.h"
#include "platform/system_error.h"
#include "platform/thread_priority.h"
#include "tests/ui/support/fake_engine.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"
#include "ui/runner/stop_signal_watch.h"
#include "ui/runner/thread_controller_dialog.h"

namespace {

// Builds the log entry that the runner reads before each operation; the runner derives its start
// and end rows from the name, e.g. "Selected sdb1 (SAMPLE)" becomes "Processing directory
// structure for sdb1 (SAMPLE)" and "Completed Processing directory structure for sdb1 (SAMPLE)".
std::unique_ptr<LOGENTRY> Entry(const QString& name, const QString& description) {
  auto entry = std::make_unique<LOGENTRY>();
  entry->processName = name;
  entry->description = description;
  return entry;
}

}  // namespace

// Every test function gets a fresh message-box script, fake operation and main window from init,
// and cleanup destroys them in reverse order so the frame never outlives the fake whose entry
// points it holds.
class RunnerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScriptedMessageBoxes> boxes;
  // The scripted operation behind the fake entry points: tests set its reports, whether it runs
  // until stopped, and a hook run on the worker; it must outlive the frame built from it.
  std::unique_ptr<FakeOperation> op;
  std::unique_ptr<CMainFrame> frame;
  // Counts folder-tree rebuild requests made through the frame's hook; scans are expected to cause
  // one, saves and imaging none.
  int rebuilds = 0;

  void MakeFrame() {
    FrameHooks hooks;
    hooks.rebuildFolderTree = [this] { ++rebuilds; };
    // The hook captures this, so each rebuild lands in the counter that init has just reset.
    frame = std::make_unique<CMainFrame>(hooks, FakeEntryPoints(*op));
    frame->show();
  }

  QString RowText(int row) const { return frame->processList().item(row, 0)->text(); }
  QString RowDescription(int row) const { return frame->processList().item(row, 1)->text(); }

  // Runs work on the user-interface thread from the fake engine's worker.
  void OnUi(const std::function<void()>& work) { frame->runner().OnUiThread(work); }

  // RunOperation blocks until the operation ends, so the Stop click is queued 30 ms ahead and
  // fires from the event loop while the worker runs; the scripted box then answers the stop
  // question.
  void ClickStopSoon() {
    QTimer::singleShot(30, frame.get(), [this] {
      frame->progressDialog().findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
    });
  }

 private slots:
  // Qt Test runs this slot before every test function, so no state carries over between them.
  void init() {
    boxes = std::make_unique<ScriptedMessageBoxes>();
    op = std::make_unique<FakeOperation>();
    rebuilds = 0;
    MakeFrame();
  }

  // The run flag is cleared as well because tests that stop a run, or set it directly, would
  // otherwise hand a stopped flag to the next test.
  void cleanup() {
    frame.reset();
    op.reset();
    boxes.reset();
    session.runFlag.store(0);
  }

  void fastFileSearchLogsRowsAndRebuildsTheTree() {
    // Three progress reports: 0, 5 and 10 out of 10.
    op->reports = {{0, 10}, {5, 10}, {10, 10}};
    QString phase, subject;
    // The dialog may only be read on the user-interface thread, so the worker's hook hands the
    // read over and waits for its result.
    op->onWorker = [&] { OnUi([&] { phase = frame->progressDialog().phaseText(); }); };
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdb1 (SAMPLE)"),
                                            QStringLiteral("Processing Mode: Deleted File Recovery"));
    int workerNice = 0;
    bool workerIsBatch = false;
    EngineEntryPoints calls = FakeEntryPoints(*op);
    // Replaces the scan entry point so its body runs on the worker thread and can sample that
    // thread's scheduling before running the fake.
    calls.scanVolume = [&](int scanFlag) {
      workerNice = platform::CurrentThreadNiceValue();
      workerIsBatch = platform::CurrentThreadIsBatch();
      op->lastScanFlag = scanFlag;
      return op->Run();
    };
    frame->runner().SetEngineEntryPoints(calls);
    QCOMPARE(frame->RunOperation(OP_FAST_FILE_SEARCH), 0);
    // A fast file search passes scan flag 0; the lost file search test expects 1.
    QCOMPARE(op->lastScanFlag.load(), 0);
    // The worker keeps the program's share of the processor (the command
    // line's) and only lets interactive threads go first.
    QCOMPARE(workerNice, platform::CurrentThreadNiceValue());
    // The worker runs as a batch thread at the same nice value as the test thread.
    QVERIFY(workerIsBatch);
    QVERIFY(!platform::CurrentThreadIsBatch());  // the window's thread is not a batch thread
    QCOMPARE(phase, QStringLiteral("Processing phase 1 of 1"));
    CQVProcessList& list = frame->processList();
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(RowText(0), QStringLiteral("Processing directory structure for sdb1 (SAMPLE)"));
    QCOMPARE(RowText(1), QStringLiteral("Completed Processing directory structure for sdb1 (SAMPLE)"));
    QCOMPARE(RowDescription(1), QStringLiteral("Processing Mode: Deleted File Recovery"));
    // The entry itself ends marked completed, not only its row.
    QCOMPARE(frame->runner().currentLogEntry->status, std::uint8_t{LOG_COMPLETED});
    // Exactly one rebuild, requested when the scan ends.
    QCOMPARE(rebuilds, 1);
    QVERIFY(boxes->shown.empty());
    QCOMPARE(session.runFlag.load(), 0);
    QVERIFY(!frame->progressDialog().isVisible());
    // The fake reports no items, so the totals line shows zeros in every count.
    QCOMPARE(frame->totalsText(1), QStringLiteral("Total 0 Byte(s) in 0 Folder(s) in 0 File(s)"));
  }

  // A logout's SIGTERM stops the scan without the question and ends the
  // program only once the operation has ended; with nothing running, a
  // SIGHUP ends it at once.
  void stopSignalsEndTheOperationFirstAndThenTheProgram() {
    // The fake keeps reporting until the operation is stopped, so here only the signal can end it.
    op->untilStopped = true;
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdc1"), QStringLiteral("Processing Mode: Deleted File Recovery"));
    // Quits are recorded instead of performed, so the test can see when each one would have
    // happened.
    std::vector<std::pair<int, bool>> quits;  // exit code, and whether an operation was running then
    // The first function tells the watch whether an operation is running; the second receives the
    // exit code when the program should end.
    StopSignalWatch watch([this] { return frame->runner().IsRunning(); },
                          [&](int code) { quits.emplace_back(code, frame->runner().IsRunning()); });
    QVERIFY(watch.Watching());
    // Raised 30 ms into the run, while RunOperation is still waiting on the worker.
    QTimer::singleShot(30, [] { std::raise(SIGTERM); });
    QCOMPARE(frame->RunOperation(OP_FAST_FILE_SEARCH), 0);
    QTRY_COMPARE(quits.size(), std::size_t{1});
    // 128 plus the signal number is the exit code; the false proves the quit came only after the
    // operation had ended.
    QCOMPARE(quits[0], std::make_pair(128 + SIGTERM, false));
    QVERIFY(boxes->shown.empty());
    // The signal aborted the scan with no confirmation box shown.
    QCOMPARE(frame->runner().currentLogEntry->status, std::uint8_t{LOG_ABORTED});
    // Nothing is running now, so SIGHUP leads straight to the second quit.
    std::raise(SIGHUP);
    QTRY_COMPARE(quits.size(), std::size_t{2});
    QCOMPARE(quits[1], std::make_pair(128 + SIGHUP, false));
  }

  void stopAnsweredYesEndsTheScanAsAborted() {
    op->untilStopped = true;
    // A single Yes answers the one stop question that the Stop click raises.
    boxes->answers = {BoxAnswer::Yes};
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdc1"), QStringLiteral("Processing Mode: Deleted File Recovery"));
    ClickStopSoon();
    QCOMPARE(frame->RunOperation(OP_FAST_FILE_SEARCH), 0);
    QCOMPARE(boxes->shown.size(), std::size_t{1});
    QCOMPARE(boxes->shown[0].text, QStringLiteral("Do you want to stop the process?"));
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(boxes->shown[0].icon, frontend::MessageIcon::Question);
    QCOMPARE(boxes->shown[0].buttons, BoxButtons::YesNo);
    // The end row is prefixed "Aborted" in place of "Completed".
    QCOMPARE(RowText(1), QStringLiteral("Aborted Processing directory structure for sdc1"));
    QCOMPARE(frame->runner().currentLogEntry->status, std::uint8_t{LOG_ABORTED});
    QCOMPARE(rebuilds, 1);  // a stopped scan still shows what it found
  }

  // Closing the main window (its close button, Alt+F4) or the progress
  // window during an operation asks, as Stop does: No goes on, Yes stops the
  // operation and the main window closes once it has ended. The progress
  // window blocks nothing, so the window system's close reaches the main
  // window; the main window takes no other input meanwhile.
  void closingDuringAnOperationAsksToStop() {
    op->untilStopped = true;
    // No answers the progress window's close, Yes answers the main window's.
    boxes->answers = {BoxAnswer::No, BoxAnswer::Yes};
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdc1"), QString());
    // Starts true and modal starts at the frame, so the checks below pass only if the sample
    // really found no input and no modal widget.
    bool frameTookInput = true;
    QWidget* modal = frame.get();
    QTimer::singleShot(30, frame.get(), [&] {
      // Sampled from the event loop mid-run: neither the central widget nor the menu bar may take
      // input while the operation runs.
      frameTookInput = frame->centralWidget()->isEnabled() || frame->menuBar()->isEnabled();
      modal = QApplication::activeModalWidget();
      // windowHandle()->close() is the window system's close request, not QWidget::close, so it
      // takes the same path as a title-bar button.
      frame->progressDialog().windowHandle()->close();  // No: the operation goes on
      // The main window's close is chained 30 ms after the first answer, so the two questions come
      // one after the other.
      QTimer::singleShot(30, frame.get(), [&] { frame->windowHandle()->close(); });  // Yes
    });
    QCOMPARE(frame->RunOperation(OP_FAST_FILE_SEARCH), 0);
    QVERIFY(!frameTookInput);
    QVERIFY(modal == nullptr);
    QCOMPARE(boxes->shown.size(), std::size_t{2});
    for (const auto& shown : boxes->shown) QCOMPARE(shown.text, QStringLiteral("Do you want to stop the process?"));
    QCOMPARE(RowText(1), QStringLiteral("Aborted Processing directory structure for sdc1"));
    // QTRY because the main window closes only once the stopped operation has ended, after
    // RunOperation has returned.
    QTRY_VERIFY(!frame->isVisible());
    // Input is given back to the main window after the operation.
    QVERIFY(frame->centralWidget()->isEnabled());
  }

  void theWorkerWaitsWhileTheQuestionIsOpen() {
    op->untilStopped = true;
    // -1 marks a value never sampled, so an early return from the wait shows up as a failed check
    // instead of a false pass.
    int reportsBefore = -1, reportsHeld = -1, reportsAfter = -1, startedHeld = -1, startedAfter = -1;
    // Starts true so the check only passes if the timer was seen stopped while the question was
    // open.
    bool timerRanDuringQuestion = true;
    boxes->whileAsking = [&] {
      reportsBefore = op->handledReports.load();
      // The worker comes to its next report and is held there: it has begun
      // one report more than the window took. Only then can a wait show that
      // nothing more gets through.
      if (!QTest::qWaitFor([&] { return op->startedReports.load() == op->handledReports.load() + 1; })) return;
      reportsHeld = op->handledReports.load();
      startedHeld = op->startedReports.load();
      // If the worker were not held, handled or started reports would rise during this wait.
      QTest::qWait(150);  // the event loop runs, as under a real box
      reportsAfter = op->handledReports.load();
      startedAfter = op->startedReports.load();
      // The dialog's timer is stopped while the question is open.
      timerRanDuringQuestion = frame->progressDialog().isTimerRunning();
    };
    boxes->answers = {BoxAnswer::Yes};
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdc1"), QString());
    ClickStopSoon();
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    // Fails with this message when the wait above timed out and nothing was sampled.
    QVERIFY2(reportsHeld >= 0, "the worker never came to its next report");
    // At most one report can slip through after the question opens: the one already sent when it
    // did.
    QVERIFY(reportsHeld <= reportsBefore + 1);  // at most the report already on its way
    // Neither the window nor the worker moved during the 150 ms wait.
    QCOMPARE(reportsAfter, reportsHeld);
    QCOMPARE(startedAfter, startedHeld);
    QVERIFY(!timerRanDuringQuestion);
  }

  void stopAnsweredNoGoesOnAndRestartsTheTimer() {
    op->untilStopped = true;
    boxes->answers = {BoxAnswer::No, BoxAnswer::Yes};
    bool timerAfterNo = false, animationAfterNo = false;
    int reportsAfterNo = 0;
    // Polls every 5 ms for the scan to go on after the first answer.
    QTimer secondStop;
    QTimer::singleShot(30, frame.get(), [&] {
      CThreadControllerDialog& dialog = frame->progressDialog();
      // OnStop is called directly instead of through the button; the first scripted answer is No.
      dialog.OnStop();
      // Sampled right after No: both the timer and the busy animation must be running again.
      timerAfterNo = dialog.isTimerRunning();
      animationAfterNo = dialog.isAnimationPlaying();
      reportsAfterNo = op->handledReports.load();
      // Stop for good once the scan has visibly gone on after No.
      connect(&secondStop, &QTimer::timeout, &dialog, [&] {
        // More than two reports handled since No shows the worker resumed and was not merely
        // finishing the report that was in flight.
        if (op->handledReports.load() <= reportsAfterNo + 2) return;
        secondStop.stop();
        // The second OnStop gets the scripted Yes and ends the run.
        dialog.OnStop();
      });
      secondStop.start(5);
    });
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdd1"), QString());
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    QVERIFY(timerAfterNo);
    QVERIFY(animationAfterNo);
    QVERIFY(op->handledReports.load() > reportsAfterNo + 2);
    QCOMPARE(boxes->shown.size(), std::size_t{2});
    // The run still ends as aborted, through the second question.
    QVERIFY(RowText(1).startsWith(QStringLiteral("Aborted ")));
  }

  void stopAfterYesAsksNothingAndRestartsTheTimer() {
    CThreadControllerDialog& dialog = frame->progressDialog();
    // A run flag of 0 stands for a stop already confirmed while the worker winds down.
    session.runFlag.store(0);  // Yes was answered; the worker is still stopping
    dialog.show();
    dialog.OnStop();
    // Stopping again while already stopping asks nothing, yet the timer and animation keep
    // running.
    QVERIFY(boxes->shown.empty());
    QVERIFY(dialog.isTimerRunning());
    QVERIFY(dialog.isAnimationPlaying());
    dialog.CloseProgress();
  }

  void lostFileSearchShowsItsPhases_data() {
    QTest::addColumn<bool>("physical");
    QTest::addColumn<QStringList>("phases");
    QTest::newRow("format recovery") << false << QStringList{"Processing phase 1 of 2", "Processing phase 2 of 2"};
    // A physical drive has a single phase, so both samples show phase 1 of 1; otherwise the second
    // phase is announced and the final sample shows phase 2 of 2.
    QTest::newRow("advanced recovery") << true << QStringList{"Processing phase 1 of 1", "Processing phase 1 of 1"};
  }

  void lostFileSearchShowsItsPhases() {
    QFETCH(bool, physical);
    QFETCH(QStringList, phases);
    QStringList seen;
    // Four reports; the second phase, when announced, starts partway through them.
    op->reports = {{1, 4}, {2, 4}, {1, 4}, {4, 4}};
    op->announceSecondPhase = !physical;
    // Reports 0 and 2 fall into the two phases; look at the dialog after each.
    op->onWorker = [&] { OnUi([&] { seen << frame->progressDialog().phaseText(); }); };
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdb"), QStringLiteral("Processing Mode: Format Recovery"));
    frame->runner().physicalDriveFlag.store(physical);
    EngineEntryPoints calls = FakeEntryPoints(*op);
    calls.scanVolume = [&](int scanFlag) {
      op->lastScanFlag = scanFlag;
      const int result = op->Run();
      // A second sample after the fake's run ends, so seen always holds two texts.
      OnUi([&] { seen << frame->progressDialog().phaseText(); });
      return result;
    };
    frame->runner().SetEngineEntryPoints(calls);
    QCOMPARE(frame->RunOperation(OP_LOST_FILE_SEARCH), 0);
    // A lost file search passes scan flag 1.
    QCOMPARE(op->lastScanFlag.load(), 1);
    QCOMPARE(seen, phases);
    QCOMPARE(RowText(0), QStringLiteral("Searching for known file type(s)"));
    // The row carries 28 dashes in place of the entry's own description.
    QCOMPARE(RowDescription(0), QString(28, QLatin1Char('-')));
    QCOMPARE(RowText(1), QStringLiteral("Completed searching for known file type(s)"));
    // The physical-drive flag is cleared by the run, so the next operation starts without it.
    QVERIFY(!frame->runner().physicalDriveFlag.load());
  }

  // Each row gives the expected description of the save's row, the entry's final status, the
  // closing box's text and icon, and whether a renamed item is recorded.
  void saveEndsWithItsRowAndBox_data() {
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("renamed");
    // A completed save leaves the entry at LOG_STARTED; only the aborted case moves it to
    // LOG_ABORTED.
    QTest::newRow("completed") << false << "Processing Completed" << int{LOG_STARTED} << "Saving of data completed."
                               << int(frontend::MessageIcon::Information) << false;
    QTest::newRow("aborted") << true << "Processing Aborted" << int{LOG_ABORTED} << "Saving of data aborted."
                             << int(frontend::MessageIcon::Error) << false;
    // Items saved under names the destination accepts are listed after it.
    QTest::newRow("renamed") << false << "Processing Completed" << int{LOG_STARTED}
                             << "Saving of data completed.\n\n1 item was saved under another name: the destination "
                                "refuses some characters of the name on the disk (replaced by \"_\").\n"
                                "/media/backup/#/why_.txt (named why?.txt on the disk)"
                             << int(frontend::MessageIcon::Information) << true;
  }

  void saveEndsWithItsRowAndBox() {
    QFETCH(bool, stop);
    QFETCH(QString, description);
    QFETCH(int, status);
    QFETCH(QString, box);
    QFETCH(int, icon);
    QFETCH(bool, renamed);
    // The save report is reset first so renames left by an earlier row do not reach this box.
    session.saveReport = SAVEREPORT{};
    // One item recorded as saved under a changed name; the closing box lists it after the
    // completion text.
    if (renamed) session.saveReport.renamed.push_back({nullptr, "/media/backup/#/why_.txt", "why?.txt"});
    op->reports = {{1, 2}, {2, 2}};
    op->untilStopped = stop;
    if (stop) boxes->answers = {BoxAnswer::Yes};
    QString subject;
    op->onWorker = [&] {
      OnUi([&] {
        CThreadControllerDialog& dialog = frame->progressDialog();
        subject = dialog.findChild<QLabel*>("subject")->text();
        // The stop is queued with a 0 ms timer so it runs after this work returns to the worker,
        // not inside the worker's wait.
        if (stop) QTimer::singleShot(0, &dialog, &CThreadControllerDialog::OnStop);
      });
    };
    session.destinationRoot = "/media/backup";
    frame->runner().currentLogEntry = Entry(QStringLiteral("Saving selected data."), QStringLiteral("Process started"));
    LOGENTRY& entry = *frame->runner().currentLogEntry;
    // The save command appends its own row before running; after the run the list holds two rows,
    // and the second keeps the entry's name with the outcome as its description.
    frame->AppendLogRow(entry);  // the save command's own row
    QCOMPARE(frame->RunOperation(OP_SAVE_DATA), 0);
    // The dialog's subject names the destination root set above.
    QCOMPARE(subject, QStringLiteral("Saving data to /media/backup"));
    QCOMPARE(frame->processList().rowCount(), 2);
    QCOMPARE(RowText(1), QStringLiteral("Saving selected data."));
    QCOMPARE(RowDescription(1), description);
    QCOMPARE(int{entry.status}, status);
    const ShownBox& last = boxes->shown.back();
    QCOMPARE(last.text, box);
    // Both outcomes use the caption "Information"; only the icon differs.
    QCOMPARE(last.caption, QStringLiteral("Information"));
    QCOMPARE(int(last.icon), icon);
    // A save never rebuilds the folder tree.
    QCOMPARE(rebuilds, 0);
  }

  void createImageEndsWithItsBoxAndKeepsAStoppedImage_data() {
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::newRow("completed") << false << "Completed Imaging Disk :sdb1,  Serial:1234"
                               << "Imaging of logical drive completed." << "Information";
    QTest::newRow("aborted") << true << "Aborted Imaging Disk :sdb1,  Serial:1234" << "Imaging of logical drive aborted."
                             << "Error";
  }

  // A stopped image stays for the imaging to go on with; the log row names
  // what could not be read.
  void createImageEndsWithItsBoxAndKeepsAStoppedImage() {
    QFETCH(bool, stop);
    QFETCH(QString, row);
    QFETCH(QString, box);
    QFETCH(QString, caption);
    QTemporaryDir folder;
    const QString imagePath = folder.filePath(QStringLiteral("drive.qvi"));
    EngineEntryPoints calls = FakeEntryPoints(*op);
    IMAGINGCHOICE seenChoice;
    // The fake writes a partial image and fills in the result before running the scripted
    // operation, whose outcome decides between completed and aborted.
    calls.createDriveImage = [&](const std::u16string& path, const IMAGINGCHOICE& choice, IMAGERESULT& result) {
      QFile image(QString::fromStdU16String(path));
      image.open(QIODevice::WriteOnly);
      image.write("partial");
      image.close();
      seenChoice = choice;
      // The map path is the image path with ".map" appended.
      result.mapPath = QString::fromStdU16String(path + u".map").toStdString();
      result.unreadableBytes = 4096;
      result.unreadableAreas = 2;
      return op->Run();
    };
    frame->runner().SetEngineEntryPoints(calls);
    op->untilStopped = stop;
    if (stop) {
      boxes->answers = {BoxAnswer::Yes};
      ClickStopSoon();
    }
    frame->runner().currentLogEntry = Entry(QStringLiteral("Imaging Disk :sdb1,  Serial:1234"), QStringLiteral("To Location /tmp"));
    frame->runner().imagePath = imagePath.toStdU16String();
    // The first field is the resume choice, which the entry point must receive unchanged.
    frame->runner().imageChoice = IMAGINGCHOICE{true, 0};
    QCOMPARE(frame->RunOperation(OP_CREATE_IMAGE), 0);
    QVERIFY(seenChoice.resume);
    QCOMPARE(RowText(0), QStringLiteral("Imaging Disk :sdb1,  Serial:1234"));
    QCOMPARE(RowText(1), row);
    // The unreadable figures from the result are appended to the entry's description: 4096 bytes
    // in 2 areas.
    QCOMPARE(RowDescription(1), QStringLiteral("To Location /tmp, unreadable: 4096 bytes in 2 areas"));
    QCOMPARE(boxes->shown.back().text, box);
    QCOMPARE(boxes->shown.back().caption, caption);
    // The partial image is still there in both cases, stopped or not.
    QVERIFY(QFile::exists(imagePath));
    // Imaging never rebuilds the folder tree.
    QCOMPARE(rebuilds, 0);
  }

  void aFailedImageNeverDeletesAFileThatWasThereBefore() {
    QTemporaryDir folder;
    const QString imagePath = folder.filePath(QStringLiteral("holiday.qvi"));
    QFile earlier(imagePath);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an image made last week");
    earlier.close();
    EngineEntryPoints calls = FakeEntryPoints(*op);
    // Returning 0 stands for an engine that refused to write, leaving the earlier file alone.
    calls.createDriveImage = [](const std::u16string&, const IMAGINGCHOICE&, IMAGERESULT&) { return 0; };  // refuses to overwrite
    frame->runner().SetEngineEntryPoints(calls);
    frame->runner().currentLogEntry = Entry(QStringLiteral("Imaging Disk :sdb1,  Serial:1"), QString());
    frame->runner().imagePath = imagePath.toStdU16String();
    frame->RunOperation(OP_CREATE_IMAGE);
    QCOMPARE(boxes->shown.back().text, QStringLiteral("Imaging of logical drive aborted."));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // The earlier file's contents are unchanged after the failed run.
    QCOMPARE(earlier.readAll(), QByteArray("an image made last week"));
  }

  void aSecondRunStartsAtZeroAndShowsItsFirstPercentage() {
    op->reports = {{1, 2}};
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected a"), QString());
    CThreadControllerDialog& dialog = frame->progressDialog();
    // 75 ticks put 00:01:15 on the clock before the first run.
    for (int tick = 0; tick < 75; ++tick) dialog.OnTimer();  // the first run took 00:01:15
    // The first run has no hook; only the second run samples the dialog.
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    QString elapsed, percentage;
    op->onWorker = [&] { OnUi([&] { elapsed = dialog.elapsedText(); percentage = dialog.percentageText(); }); };
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    // The clock restarts at zero for the second run, and its first report of 1 of 2 shows as 50%.
    QCOMPARE(elapsed, QStringLiteral("00:00:00"));
    QCOMPARE(percentage, QStringLiteral("50%"));
  }

  // The text is not capped while the bar is: 5 of 3 reads 166% with the bar at 100, and a total of
  // 0 gives 0% rather than a division by zero.
  void percentagesAboveHundredAndHugeTotals_data() {
    QTest::addColumn<quint64>("done");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");
    QTest::newRow("5 of 3") << quint64{5} << quint64{3} << "166%" << 100;
    // A total above 2^31 cannot be held in a signed 32-bit int.
    QTest::newRow("total above 2^31") << quint64{3000000000u} << quint64{4000000000u} << "75%" << 75;
    // 4294967295 is 2^32 - 1, exactly half of 8589934590, so the result is 50%.
    QTest::newRow("sectors of a 4 TiB disk") << quint64{4294967295u} << quint64{8589934590u} << "50%" << 50;
    QTest::newRow("total 0") << quint64{7} << quint64{0} << "0%" << 0;
  }

  void percentagesAboveHundredAndHugeTotals() {
    QFETCH(quint64, done);
    QFETCH(quint64, total);
    QFETCH(QString, text);
    QFETCH(int, bar);
    // The first report of 1 of 1000 comes first, so the tested report changes the percentage from
    // its earlier value.
    op->reports = {{1, 1000}, {done, total}};
    QString shown;
    int barValue = -1;
    EngineEntryPoints calls = FakeEntryPoints(*op);
    calls.scanVolume = [&](int) {
      const int result = op->Run();
      // Read after the fake's last report, while the dialog still shows it.
      OnUi([&] { shown = frame->progressDialog().percentageText(); barValue = frame->progressDialog().barValue(); });
      return result;
    };
    frame->runner().SetEngineEntryPoints(calls);
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected a"), QString());
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    QCOMPARE(shown, text);
    QCOMPARE(barValue, bar);
  }

  // Progress does not wait for the window: a scan reports it for every item,
  // and a round trip each time made the desktop's scans several times slower
  // than the command line's. The window stays busy until the worker has sent
  // all its reports, then shows the newest.
  void progressDoesNotWaitForTheWindow() {
    bool sentWhileBusy = false;
    QString shown;
    EngineEntryPoints calls = FakeEntryPoints(*op);
    calls.scanVolume = [&](int) {
      QSemaphore sent;
      // The queued lambda keeps the user-interface thread busy for up to 10 s waiting on the
      // semaphore; if Progress waited for the window, the worker would be stuck until the acquire
      // timed out and sentWhileBusy would be false.
      QMetaObject::invokeMethod(frame.get(), [&] { sentWhileBusy = sent.tryAcquire(1, 10000); }, Qt::QueuedConnection);
      // All 1000 reports are sent while the window is blocked.
      for (std::uint64_t done = 1; done <= 1000; ++done) Host().Progress(done, 1000);
      sent.release();
      // After the release, the window shows the newest report, 1000 of 1000.
      OnUi([&] { shown = frame->progressDialog().percentageText(); });
      return 1;
    };
    frame->runner().SetEngineEntryPoints(calls);
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected a"), QString());
    QCOMPARE(frame->RunOperation(OP_FAST_FILE_SEARCH), 0);
    QVERIFY(sentWhileBusy);
    QCOMPARE(shown, QStringLiteral("100%"));
  }

  void findIsDisabledWhileAnOperationRuns() {
    FrameHooks hooks;
    hooks.find = [](CMainFrame&) {};
    hooks.findNext = [](CMainFrame&) {};
    // The tree claims items and findCursor is nonzero, so both Find commands start enabled.
    hooks.folderTreeHasItems = [] { return true; };
    frame = std::make_unique<CMainFrame>(hooks, FakeEntryPoints(*op));
    frame->findCursor = 3;
    frame->RefreshCommandStates();
    QVERIFY(frame->Action(ID_FIND)->isEnabled());
    QVERIFY(frame->Action(ID_FIND_NEXT)->isEnabled());
    bool findDuring = true, findNextDuring = true;
    op->reports = {{1, 2}};
    op->onWorker = [&] {
      OnUi([&] {
        findDuring = frame->Action(ID_FIND)->isEnabled();
        findNextDuring = frame->Action(ID_FIND_NEXT)->isEnabled();
      });
    };
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected a"), QString());
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    // Both commands are disabled while the worker runs.
    QVERIFY(!findDuring);
    QVERIFY(!findNextDuring);
    // Find is enabled again once the operation has ended.
    QVERIFY(frame->Action(ID_FIND)->isEnabled());
  }

  void engineBoxesAndRenameQuestionsGoThroughTheService() {
    std::optional<std::u16string> answer;
    op->reports = {{1, 2}};
    op->onWorker = [&] {
      // Raised from the worker; EIO shows in the box as error number 5 together with the system's
      // text for it.
      Host().Report(problem::SaveCreateFailed{"/media/out/#/a.jpg", EIO});
      // The rename question is answered from the scripted names.
      answer = Host().AskNewName(u"a very long name.jpg");
    };
    boxes->newNames = {std::u16string(u"short.jpg")};
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected a"), QString());
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    // Only the error box was shown; the rename question is kept in its own list.
    QCOMPARE(boxes->shown.size(), std::size_t{1});
    QCOMPARE(boxes->shown[0].text, QStringLiteral("Error Num :5 (%1) creating /media/out/#/a.jpg")
                                       .arg(QString::fromStdString(platform::SystemErrorText(EIO))));
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("Error"));
    QVERIFY(boxes->shown[0].icon == frontend::MessageIcon::Error);
    QCOMPARE(boxes->renameQuestions.size(), std::size_t{1});
    QVERIFY(answer == std::u16string(u"short.jpg"));
    // The engine also runs on the user-interface thread (opening a source);
    // its boxes then appear at once instead of waiting on that same thread.
    Host().Report(problem::SourceShorter{7});
    // Reported from the user-interface thread after the run, the box appears at once and carries a
    // warning icon.
    QVERIFY(boxes->shown.back().text.startsWith(QStringLiteral("The source ends 7 sectors before")));
    QVERIFY(boxes->shown.back().icon == frontend::MessageIcon::Warning);
  }

  void imageFileFlagKeepsTheNameOnceOnly() {
    frame->runner().imageFileFlag.store(true);
    frame->runner().currentLogEntry = Entry(QStringLiteral("Processing Image file :/tmp/a.qvi"), QString(28, '-'));
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    QCOMPARE(RowText(1), QStringLiteral("Completed Processing Image file :/tmp/a.qvi"));
    // The flag lasts for one run only, so the next run goes back to the "Processing directory
    // structure" wording.
    QVERIFY(!frame->runner().imageFileFlag.load());
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected sdb1"), QString());
    frame->RunOperation(OP_FAST_FILE_SEARCH);
    // Row 3 because each run adds two rows.
    QCOMPARE(RowText(3), QStringLiteral("Completed Processing directory structure for sdb1"));
  }

  void anOperationWithoutItsEngineEntryIsRefused() {
    frame->runner().SetEngineEntryPoints(EngineEntryPoints{});
    frame->runner().currentLogEntry = Entry(QStringLiteral("Selected a"), QString());
    // Without an engine entry point the operation is refused with -1 before anything starts.
    QCOMPARE(frame->RunOperation(OP_FAST_FILE_SEARCH), -1);
    // An unknown operation code is refused the same way.
    QCOMPARE(frame->RunOperation(7), -1);
    QCOMPARE(session.runFlag.load(), 0);
    // A refused operation adds no log rows and leaves the run flag at 0.
    QCOMPARE(frame->processList().rowCount(), 0);
  }
};

REGISTER_UI_TEST(RunnerTest);
#include "runner_test.moc"

/*
 * Runs a scripted long operation on the worker: each scripted progress report goes through the
 * engine host in order, and then, if asked, endless reports follow until the run flag is cleared.
 * The entry points route scan, save and imaging to the same operation.
 */
#include "tests/ui/support/fake_engine.h"

#include <QThread>

#include "engine/session/session.h"

int FakeOperation::Run() {
  ++calls;
  // With four reports, half is 2, so phase 2 of 2 is announced just before the third report. With
  // one report, half is 0 and the phase comes before the first.
  const std::size_t half = reports.size() / 2;
  for (std::size_t index = 0; index < reports.size() && Running(); ++index) {
    if (announceSecondPhase && index == half) Host().Phase(2, 2);
    ++startedReports;
    Host().Progress(reports[index].first, reports[index].second);
    ++handledReports;
    if (index == 0 && onWorker) onWorker();
  }
  for (std::uint64_t done = 0; untilStopped && Running(); ++done) {
    ++startedReports;
    // Cycles 0 to 999 out of 1000, one report per millisecond, so the window keeps receiving
    // progress until stopped.
    Host().Progress(done % 1000, 1000);
    ++handledReports;
    QThread::msleep(1);
  }
  return session.runFlag.load();
}

EngineEntryPoints FakeEntryPoints(FakeOperation& op) {
  EngineEntryPoints calls;
  // The flag is stored before running so a test can check which scan the window asked for.
  calls.scanVolume = [&op](int scanFlag) {
    op.lastScanFlag = scanFlag;
    return op.Run();
  };
  calls.saveRecoveredItems = [&op] { return op.Run(); };
  calls.createDriveImage = [&op](const std::u16string&, const IMAGINGCHOICE&, IMAGERESULT&) { return op.Run(); };
  return calls;
}

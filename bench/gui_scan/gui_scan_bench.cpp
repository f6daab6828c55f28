// Times the desktop application's scans: the main window, the operation
// runner with its worker, the progress dialog and the engine host, exactly as
// a person's scan runs them, on the offscreen platform. Prints one line per
// run: the wall seconds from opening the source to the rebuilt folder tree,
// and the processor seconds (all threads) the program spent meanwhile.
//
// usage: gui_scan_bench IMAGE deleted|format|advanced RUNS
// (advanced opens IMAGE as a whole disk and searches for every type of the
// catalogue, as retrova-cli --mode advanced --all-types does)
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"

namespace {

// Answers every box at once, so a warning of the engine cannot stop a run.
class QuietBoxes final : public MessageBoxService {
 public:
  BoxAnswer Show(QWidget*, const QString& text, const QString&, frontend::MessageIcon, BoxButtons) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(text));
    return BoxAnswer::Ok;
  }
  std::optional<std::u16string> AskNewName(QWidget*, const std::u16string&) override { return std::nullopt; }
  QString AskSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString AskOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString AskFolder(QWidget*, const QString&) override { return {}; }
};

// The catalogue's preselected types (or all of them) at the default file
// size, as the wizard and retrova-cli choose them.
bool SelectSignatures(bool allTypes) {
  if (OpenSignatureCatalogue() != 1 || LoadSignatureCatalogue() == 0) return false;
  session.catalogue.reset();
  if (allTypes) {
    for (FILESIGNATURE& record : session.signatureList) record.selected = 1;
  }
  std::uint32_t count = 0;
  session.signatureList = BuildSelectedSignatures(session.signatureList, "1", "KB", count);
  return count != 0;
}

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

enum class Job { Deleted, Format, Advanced };

// Opens the source and chooses the file types as the wizard does for the job.
bool Prepare(CMainFrame& frame, const std::u16string& image, Job job) {
  if (job == Job::Advanced) {
    frame.runner().physicalDriveFlag.store(true);
    return OpenSource(0, SOURCE_PHYSICAL_DRIVE, image) == 1 && SelectSignatures(true);
  }
  return OpenSource(0, SOURCE_IMAGE_FILE, image) == 1 && (job == Job::Deleted || SelectSignatures(false));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QByteArray mode = argc == 4 ? QByteArray(argv[2]) : QByteArray();
  if (mode != "deleted" && mode != "format" && mode != "advanced") {
    std::fprintf(stderr, "usage: gui_scan_bench IMAGE deleted|format|advanced RUNS\n");
    return 2;
  }
  const std::u16string image = QString::fromLocal8Bit(argv[1]).toStdU16String();
  const Job job = mode == "deleted" ? Job::Deleted : mode == "format" ? Job::Format : Job::Advanced;
  const int runs = QByteArray(argv[3]).toInt();
  QuietBoxes boxes;
  SetMessageBoxService(&boxes);
  CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
  frame.show();
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer timer;
    timer.start();
    const double processorBefore = ProcessorSeconds();
    if (!Prepare(frame, image, job)) return 1;
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    frame.runner().currentLogEntry->processName = QStringLiteral("Selected benchmark");
    frame.RunOperation(job == Job::Deleted ? OP_FAST_FILE_SEARCH : OP_LOST_FILE_SEARCH);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("%.3f %.3f\n", seconds, ProcessorSeconds() - processorBefore);
    std::fflush(stdout);
    frame.ClearResultViews();
    ResetEngine();
  }
  SetMessageBoxService(nullptr);
  return 0;
}

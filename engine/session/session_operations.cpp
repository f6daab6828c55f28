#include "engine/session/session_operations.h"

#include <string>

#include "engine/scan/extraction.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"

namespace {

// Names every file a save could not write whole.
void TellGaps(const SAVEREPORT& report) {
  if (report.gaps.empty()) return;
  problem::SavedWithGaps told;
  for (const SAVEDWITHGAPS& gap : report.gaps) {
    told.files.push_back({gap.path, gap.unreadBytes, gap.recordedSize, gap.savedSize});
  }
  Host().Report(told);
}

// What the scan could not read, once at its end: what those sectors held is
// missing from the results.
void TellUnread(const READREPORT& unread, std::uint32_t sectorBytes) {
  if (unread.Clean()) return;
  Host().Report(problem::ScanLeftUnread{UnreadSectors(unread, sectorBytes), unread.FirstError()});
}

}  // namespace

int ScanVolume(int scanFlag) {
  FreeTree(session.itemRoot);
  session.itemRoot = nullptr;
  session.intactJudge.reset();
  std::vector<FILESIGNATURE> signatures = std::move(session.signatureList);
  session.signatureList.clear();
  if (session.volume == nullptr) return 0;
  OPERATION operation = SessionOperation();
  session.itemRoot = ScanVolumeTree(*session.volume, operation, scanFlag, signatures);
  TellUnread(operation.Unread(), session.volume->SectorBytes());
  return session.runFlag.load();
}

int SaveRecoveredItems() {
  if (!session.device.IsOpen()) {
    // Results loaded from a file whose source is gone: every byte would be a gap.
    session.saveReport = SAVEREPORT{};
    session.saveReport.failed = true;
    session.saveReport.failure = problem::SaveSourceClosed{};
    Host().Report(*session.saveReport.failure);
    return 0;
  }
  OPERATION operation = SessionOperation();
  SAVEJOB job;
  job.root = session.itemRoot;
  job.volume = session.volume.get();
  job.destinationRoot = session.destinationRoot;
  job.source = SessionSourceIdentity();
  const int result = SaveItems(job, operation, session.saveReport);
  TellGaps(session.saveReport);
  return result;
}

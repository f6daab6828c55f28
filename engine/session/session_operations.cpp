#include "engine/session/session_operations.h"

#include <string>

#include "engine/scan/extraction.h"
#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"

namespace {

// Names every file a save could not write whole, one a line (the desktop
// application's box shows the first lines and how many more there are).
void TellGaps(const SAVEREPORT& report) {
  if (report.gaps.empty()) return;
  std::string text = std::to_string(report.gaps.size()) +
                     (report.gaps.size() == 1 ? " saved file is" : " saved files are") +
                     " not whole: their unreadable bytes were written as zeros.\n";
  for (const SAVEDWITHGAPS& gap : report.gaps) {
    text += gap.path + ": ";
    if (gap.unreadBytes != 0) text += std::to_string(gap.unreadBytes) + " bytes unread";
    if (gap.savedSize != gap.recordedSize) {
      if (gap.unreadBytes != 0) text += "; ";
      text += "recorded as " + std::to_string(gap.recordedSize) + " bytes, more than its volume holds; saved " +
              std::to_string(gap.savedSize);
    }
    text += "\n";
  }
  text.pop_back();
  Host().ShowMessage(text, "Warning", platform::MessageIcon::Warning);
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
  operation.TellUnread(session.volume->SectorBytes(), "what they held is missing from the results.");
  return session.runFlag.load();
}

int SaveRecoveredItems() {
  if (!session.device.IsOpen()) {
    // Results loaded from a file whose source is gone: every byte would be a gap.
    session.saveReport = SAVEREPORT{};
    session.saveReport.failed = true;
    session.saveReport.errorText = "The source of these results is not open; nothing can be read from it.";
    Host().ShowMessage(session.saveReport.errorText, "Error", platform::MessageIcon::Error);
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

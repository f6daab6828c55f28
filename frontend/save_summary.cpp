/*
 * Builds the message shown when a save finishes. CountOverwrittenChecked walks the NODE tree with
 * an explicit stack and counts the checked files the engine judges overwritten. The caller passes
 * that count into SaveSummaryText, which adds figures for saved, overwritten and partly unread
 * files, then appends DescribeRenamed's list.
 */
#include "frontend/save_summary.h"

#include <string>
#include <vector>

#include "engine/scan/extraction.h"
#include "engine/session/session.h"
#include "frontend/save_text.h"

namespace {

// Zero reads "0 files"; only exactly one is singular.
std::string Files(std::uint64_t count) { return count == 1 ? "1 file" : std::to_string(count) + " files"; }

}  // namespace

// Only files found through their file system's records are judged; live
// files, folders and files found by their content are not.
std::uint64_t CountOverwrittenChecked(const NODE* root) {
  std::uint64_t overwritten = 0;
  std::vector<const NODE*> pending;
  if (root != nullptr) pending.push_back(root);
  while (!pending.empty()) {
    const NODE* node = pending.back();
    pending.pop_back();
    // Children are queued before the node itself is filtered, so the files under an unchecked
    // folder are still examined.
    for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
    if (node->checked == 0 || node->IsFolder() || node->IsLive() || node->carvedOrigin != ORIGIN_FILE_SYSTEM) continue;
    if (JudgeDataIntact(*node) == DATA_OVERWRITTEN) ++overwritten;
  }
  return overwritten;
}

std::string SaveSummaryText(const SAVEREPORT& report, std::uint64_t overwritten) {
  // Items saved under names the destination accepts are listed after the figures.
  const std::string renamed = frontend::DescribeRenamed(report);
  const std::string renamedText = renamed.empty() ? std::string() : "\n\n" + renamed;
  // Without a save folder the text carries no figures and no offer to open the folder, only the
  // completion line and any renamed items.
  if (report.saveFolder.empty()) return "Saving of data completed." + renamedText;
  std::string text = "Saving of data completed.\n\n" + Files(report.filesWritten) +
                     (report.filesWritten == 1 ? " was" : " were") + " saved in " + report.saveFolder;
  std::uint64_t withUnreadBytes = 0;
  // Counts only gap entries with unread bytes; an entry whose only problem is its size does not
  // count.
  for (const SAVEDWITHGAPS& gap : report.gaps) withUnreadBytes += gap.unreadBytes != 0 ? 1 : 0;
  if (overwritten != 0) {
    text += "\n" + Files(overwritten) + (overwritten == 1 ? " was" : " were") +
            " judged overwritten: another file has taken some of the data since.";
  }
  if (withUnreadBytes != 0) {
    text += "\n" + Files(withUnreadBytes) + (withUnreadBytes == 1 ? " has" : " have") +
            " bytes that could not be read, saved as zeros.";
  }
  return text + renamedText + "\n\nOpen the folder?";
}

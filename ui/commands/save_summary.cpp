/*
 * Prepares the message shown when saving ends. CountOverwrittenChecked walks the item tree with
 * its own stack and counts checked items judged overwritten; SaveSummaryText puts that count
 * together with a SAVEREPORT's written files, the files with unread bytes and the renamed items.
 * The text ends with a question whether to open the save folder, unless the report names no
 * folder.
 */
#include "ui/commands/save_summary.h"

#include <vector>

#include "engine/scan/extraction.h"
#include "engine/session/session.h"
#include "frontend/save_text.h"

namespace {

// "1 file" for one, "%1 files" otherwise, including 0.
QString Files(std::uint64_t count) {
  return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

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
    // Children are queued before the node is judged, so unchecked items and folders are still
    // descended into; the root itself is judged as well.
    for (const NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
    if (node->checked == 0 || node->IsFolder() || node->IsLive() || node->carvedOrigin != ORIGIN_FILE_SYSTEM) continue;
    if (JudgeDataIntact(*node) == DATA_OVERWRITTEN) ++overwritten;
  }
  return overwritten;
}

QString SaveSummaryText(const SAVEREPORT& report, std::uint64_t overwritten) {
  // Items saved under names the destination accepts are listed after the figures.
  const std::string renamed = frontend::DescribeRenamed(report);
  const QString renamedText = renamed.empty() ? QString() : QStringLiteral("\n\n") + QString::fromStdString(renamed);
  // Without a save folder only the completion line and any renamed list are shown, with no figures
  // and no question.
  if (report.saveFolder.empty()) return QStringLiteral("Saving of data completed.") + renamedText;
  // With filesWritten 1 and folder /x this reads "1 file was saved in /x"; with 3, "3 files were
  // saved in /x".
  QString text = QStringLiteral("Saving of data completed.\n\n%1 saved in %2")
                     .arg(Files(report.filesWritten) + (report.filesWritten == 1 ? QStringLiteral(" was")
                                                                                  : QStringLiteral(" were")),
                          QString::fromStdString(report.saveFolder));
  std::uint64_t withUnreadBytes = 0;
  // Counts gap entries rather than bytes, and entries with zero unread bytes add nothing.
  for (const SAVEDWITHGAPS& gap : report.gaps) withUnreadBytes += gap.unreadBytes != 0 ? 1 : 0;
  if (overwritten != 0) {
    text += QStringLiteral("\n%1 judged overwritten: another file has taken some of the data since.")
                .arg(Files(overwritten) + (overwritten == 1 ? QStringLiteral(" was") : QStringLiteral(" were")));
  }
  if (withUnreadBytes != 0) {
    text += QStringLiteral("\n%1 bytes that could not be read, saved as zeros.")
                .arg(Files(withUnreadBytes) + (withUnreadBytes == 1 ? QStringLiteral(" has") : QStringLiteral(" have")));
  }
  // The renamed list follows the figures, and the question always comes last.
  return text + renamedText + QStringLiteral("\n\nOpen the folder?");
}

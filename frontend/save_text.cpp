/*
 * Lists the items a save stored under a changed name. A count line explains the "_" replacement,
 * followed by one line per entry of report.renamed in its order.
 */
#include "frontend/save_text.h"

namespace frontend {

std::string DescribeRenamed(const SAVEREPORT& report) {
  if (report.renamed.empty()) return {};
  const std::size_t count = report.renamed.size();
  std::string text = std::to_string(count) + (count == 1 ? " item was" : " items were") +
                     " saved under another name: the destination refuses some characters of the name on the disk "
                     "(replaced by \"_\").";
  for (const SAVEDRENAMED& renamed : report.renamed) text += "\n" + renamed.path + " (named " + renamed.name + " on the disk)";
  return text;
}

}  // namespace frontend

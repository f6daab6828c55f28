/*
 * Splits text at each newline, a trailing one yielding a last empty line, and cuts the result to
 * kMostBoxLines lines.
 */
#include "frontend/box_text.h"

#include <vector>

std::string FittingBoxText(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.size() <= kMostBoxLines) return text;
  // With 30 lines, 24 are kept and more is 6, the counting line being the 25th.
  const std::size_t more = lines.size() - (kMostBoxLines - 1);
  std::string fitted;
  for (int i = 0; i < kMostBoxLines - 1; ++i) fitted += lines[i] + '\n';
  return fitted + "... and " + std::to_string(more) + " more";
}

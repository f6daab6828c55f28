/*
 * Splits each line of a text into pieces that fit a pixel width, measured with the given font
 * metrics, and prefers to end a piece just after a blank or a path separator.
 */
#include "ui/mainframe/text_fit.h"

#include <QStringList>
#include <algorithm>

namespace {

bool IsBreakAfter(QChar character) {
  return character == QLatin1Char(' ') || character == QLatin1Char('/') || character == QLatin1Char('\\');
}

// Characters of line (from start) that fit in width; at least one, so every
// step advances.
qsizetype FittingLength(const QString& line, qsizetype start, const QFontMetrics& metrics, int width) {
  qsizetype length = 1;
  while (start + length < line.size() && metrics.horizontalAdvance(line.mid(start, length + 1)) <= width) ++length;
  return std::min(length, line.size() - start);
}

QStringList BreakLine(const QString& line, const QFontMetrics& metrics, int width) {
  QStringList pieces;
  qsizetype start = 0;
  while (start < line.size()) {
    qsizetype length = FittingLength(line, start, metrics, width);
    if (start + length < line.size()) {
      qsizetype breakAt = length;
      while (breakAt > 1 && !IsBreakAfter(line.at(start + breakAt - 1))) --breakAt;
      if (breakAt > 1) length = breakAt;
    }
    pieces << line.mid(start, length);
    start += length;
  }
  // An empty line yields one empty piece, so blank lines survive the join.
  if (pieces.isEmpty()) pieces << QString();
  return pieces;
}

}  // namespace

QString BreakToWidth(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines << BreakLine(line, metrics, width);
  return lines.join(QLatin1Char('\n'));
}

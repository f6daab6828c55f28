#pragma once
// Fitting texts that come from the disk or the user (file names, paths) into
// a width: a long name has no blanks to wrap at, and a label would otherwise
// grow its window past the screen or be cut off.
#include <QFontMetrics>
#include <QString>

// text in lines no wider than width pixels: broken after a blank or a path
// separator where one lies on the line, inside a word where none does.
// Existing line breaks stay.
QString BreakToWidth(const QString& text, const QFontMetrics& metrics, int width);

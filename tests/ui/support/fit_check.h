#pragma once
// Whether a window as shown fits a 1024 x 768 screen and shows every text
// whole: each visible label, button and check box at least as large as its
// text needs (its size hint; for a wrapping label, the height its text needs
// at its width), inside the window, and a title bar wide enough for the title.
#include <QStringList>

class QWidget;

inline constexpr int kSmallScreenWidth = 1024;
inline constexpr int kSmallScreenHeight = 768;

// What does not fit, one line each; empty when everything does.
QStringList LayoutProblems(QWidget& window);
// Saves a picture of window as name in the screenshot folder and returns
// LayoutProblems(window).
QStringList ShootAndCheck(QWidget& window, const QString& name);

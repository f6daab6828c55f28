#pragma once
// The seven paint themes of the View menu, each a Qt style with a palette.
#include <QString>

inline constexpr int kThemeCount = 7;
inline constexpr int kDefaultTheme = 2;

// Applies theme index (0-6) to the whole application.
void ApplyTheme(int index);
// The menu text of theme index.
QString ThemeName(int index);

#pragma once
// Message boxes of every desktop front end show this many lines at most; a
// long list (the files a save could not read whole) ends with how many more
// there are.
#include <string>

inline constexpr int kMostBoxLines = 25;

// text cut to kMostBoxLines lines, the last saying "... and N more".
std::string FittingBoxText(const std::string& text);

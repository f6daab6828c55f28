#pragma once
// Where the files that come with the program lie: beside the executable in a
// build tree, or in share/quorvel-retrova after installation.
#include <QString>

// The folder holding "stips.txt" and the help pages.
QString AppDataFolder();
// The full path of a help page, for example "index.htm".
QString HelpPagePath(const QString& page);

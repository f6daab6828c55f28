#pragma once
// The program's stored settings, under the application name
// "Quorvel Undelete 1.0" in the user's configuration folder.
#include <QSettings>

QSettings& AppSettings();

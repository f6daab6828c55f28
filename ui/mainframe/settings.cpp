#include "ui/mainframe/settings.h"

// One QSettings object, created on the first call and shared by every caller.
QSettings& AppSettings() {
  static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                            QStringLiteral("Quorvel Undelete 1.0"));
  return settings;
}

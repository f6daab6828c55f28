/*
 * Finds the folder of the program's data files. It is the executable's own folder when
 * help/index.htm lies there, otherwise ../share/quorvel-retrova when that exists, otherwise the
 * executable's folder again.
 */
#include "ui/mainframe/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString AppDataFolder() {
  const QDir beside(QCoreApplication::applicationDirPath());
  if (QFileInfo::exists(beside.filePath(QStringLiteral("help/index.htm")))) return beside.absolutePath();
  const QString installed = beside.absoluteFilePath(QStringLiteral("../share/quorvel-retrova"));
  if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
  return beside.absolutePath();
}

QString HelpPagePath(const QString& page) {
  return QDir(AppDataFolder()).filePath(QStringLiteral("help/") + page);
}

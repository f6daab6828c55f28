#pragma once
// A small FAT32 image made at test time by mkfs.vfat and mtools: a folder
// DOCS that held LETTER.TXT, and the root files KEEP.TXT and NOTE.TXT, all
// three files deleted (a deleted-file scan lists only deleted files).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "tests/ui/support/fixture_tools.h"

// The tools MakeSmallFatImage and FillFatImage run.
inline const QStringList kFatImageTools{QStringLiteral("mkfs.vfat"), QStringLiteral("mmd"), QStringLiteral("mcopy"),
                                        QStringLiteral("mdel"), QStringLiteral("mdir")};

inline bool WriteTextFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Makes the image in folder; returns its path, or empty when a tool failed.
inline QString MakeSmallFatImage(const QTemporaryDir& folder) {
  const QString image = folder.filePath(QStringLiteral("small.img"));
  {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(40 * 1024 * 1024)) return {};
  }
  if (!RunFixtureTool({"mkfs.vfat", "-F", "32", "-n", "SMALL", image})) return {};
  const QString letter = folder.filePath(QStringLiteral("letter.txt"));
  const QString keep = folder.filePath(QStringLiteral("keep.txt"));
  const QString note = folder.filePath(QStringLiteral("note.txt"));
  if (!WriteTextFile(letter, "dear reader\n") || !WriteTextFile(keep, "keep this one\n") ||
      !WriteTextFile(note, "holiday plans\n")) {
    return {};
  }
  const QList<QStringList> commands = {{"mmd", "-i", image, "::/DOCS"},
                                       {"mcopy", "-i", image, letter, "::/DOCS/LETTER.TXT"},
                                       {"mcopy", "-i", image, keep, "::/KEEP.TXT"},
                                       {"mcopy", "-i", image, note, "::/NOTE.TXT"},
                                       {"mdel", "-i", image, "::/NOTE.TXT", "::/KEEP.TXT", "::/DOCS/LETTER.TXT"}};
  for (const QStringList& command : commands) {
    if (!RunFixtureTool(command)) return {};
  }
  return image;
}

// Fills every free cluster of a FAT image with one new file (at target, an
// mtools path); false when the tools fail.
inline bool FillFatImage(const QTemporaryDir& folder, const QString& image, const QString& target = QStringLiteral("::/FILLER.BIN")) {
  QProcess mdir;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
  mdir.setProcessEnvironment(environment);
  mdir.start(ToolPath(QStringLiteral("mdir")), {QStringLiteral("-i"), image, QStringLiteral("::/")});
  if (!mdir.waitForFinished()) return false;
  const QRegularExpressionMatch free =
      QRegularExpression(QStringLiteral("([\\d ]+) bytes free")).match(QString::fromLocal8Bit(mdir.readAllStandardOutput()));
  if (!free.hasMatch()) return false;
  const QString filler = folder.filePath(QStringLiteral("filler"));
  QFile file(filler);
  if (!file.open(QIODevice::WriteOnly) || !file.resize(free.captured(1).remove(QLatin1Char(' ')).toLongLong())) return false;
  file.close();
  return RunFixtureTool({QStringLiteral("mcopy"), QStringLiteral("-i"), image, filler, target});
}

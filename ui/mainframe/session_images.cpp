/*
 * Keeps one entry per file by comparing canonical paths, so a file reached through a link or a
 * relative name counts once.
 */
#include "ui/mainframe/session_images.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// The one name of a file: symbolic links and "." or ".." resolved.
QString CanonicalPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

void SessionImageFiles::Remember(const QString& path, std::uint8_t fileSystemKind) {
  const QString canonical = CanonicalPath(path);
  // Earlier entries for the same file are removed before the push, so a known file moves to the
  // end.
  std::erase_if(files_, [&canonical](const SESSIONIMAGEFILE& known) { return CanonicalPath(known.path) == canonical; });
  files_.push_back({canonical, fileSystemKind});
}

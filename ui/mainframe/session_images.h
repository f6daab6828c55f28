#pragma once
// The image files this session has opened through Image File Processing or
// written with Create Image. The wizard offers them as sources beside the
// discovered volumes, so an image can be scanned again in any logical mode.
#include <QString>
#include <cstdint>
#include <vector>

struct SESSIONIMAGEFILE {
  QString path;                     // the file's one name: absolute, links resolved
  std::uint8_t fileSystemKind = 0;  // a FileSystemKind, as recognised when it was opened or made
};

class SessionImageFiles {
 public:
  // Adds an image, or moves one already known (the same file under any of
  // its names) to the end with the newer recognition.
  void Remember(const QString& path, std::uint8_t fileSystemKind);
  const std::vector<SESSIONIMAGEFILE>& files() const { return files_; }

 private:
  std::vector<SESSIONIMAGEFILE> files_;  // oldest first
};

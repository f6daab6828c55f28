/*
 * Thin wrappers over the platform checks: each turns a refusal into one "Error:" line on stderr
 * and a false return, so callers only test the bool and return.
 */
#include "cli/output_checks.h"

#include <cerrno>
#include <cstdio>

#include "engine/session/session.h"
#include "platform/destination.h"
#include "platform/destination_check.h"
#include "platform/system_error.h"

bool DestinationIsSafe(const std::string& destination) {
  // The hazard is judged against SessionSourceIdentity(), so the check means something only after
  // the source is open.
  std::optional<std::string> hazard = platform::DestinationHazard(destination, SessionSourceIdentity());
  if (hazard) std::fprintf(stderr, "Error: %s\n", hazard->c_str());
  return !hazard;
}

bool IsNewFilePath(const std::string& path) {
  const int error = platform::CheckNewFile(path);
  // EISDIR and EEXIST get their own wording; any other nonzero error is reported as an unusable
  // folder with the system's text for it.
  if (error == EISDIR) {
    std::fprintf(stderr, "Error: %s is a folder; give the name of a new file to create in it\n", path.c_str());
  } else if (error == EEXIST) {
    std::fprintf(stderr, "Error: %s exists already; give the name of a new file (nothing is written over)\n",
                 path.c_str());
  } else if (error != 0) {
    std::fprintf(stderr, "Error: cannot create %s: its folder is unusable (%s)\n", path.c_str(),
                 platform::SystemErrorText(error).c_str());
  }
  return error == 0;
}

bool IsUsableFolder(const std::string& path) {
  const int error = platform::CheckFolderToWrite(path);
  if (error != 0) {
    std::fprintf(stderr, "Error: cannot save into %s: %s\n", path.c_str(), platform::SystemErrorText(error).c_str());
  }
  return error == 0;
}

bool MakeSaveFolder(const std::string& path) {
  const int error = platform::MakeFolders(path);
  if (error != 0) std::fprintf(stderr, "Error: cannot make the folder %s: %s\n", path.c_str(), platform::SystemErrorText(error).c_str());
  return error == 0;
}

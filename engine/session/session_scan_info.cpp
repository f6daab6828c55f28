/*
 * Writes the session's item tree, source name, volume details and source identity to a
 * scan-information file, failing when no scan has built a tree.
 */
#include "engine/session/session_scan_info.h"

#include "engine/scaninfo/scan_info_file.h"
#include "engine/session/session.h"

int SaveScanInfo(const std::string& path, std::string* failure) {
  if (session.itemRoot == nullptr) {
    if (failure != nullptr) *failure = "There is no scan to save.";
    return 0;
  }
  const VOLUMEINFO volume = SessionVolumeInfo();
  return WriteScanInfo(path, {session.sourceName, volume, *session.itemRoot}, SessionSourceIdentity(), failure);
}

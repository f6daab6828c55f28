#pragma once
// Writing the recovered-item tree with its source's name and volume record to
// a scan-information file (.qvs).
#include <string>

#include "engine/volume/node.h"
#include "engine/volume/volume_info.h"
#include "platform/source_identity.h"

// What a scan-information file holds: the source's name, its volume's
// record and the tree of items found on it.
struct SCANINFOCONTENT {
  const std::u16string& sourceName;
  const VOLUMEINFO& volume;
  const NODE& root;
};

// Writes content to path, never onto the source (source: the identity of the
// source as it was opened). The file is written beside path first and put in
// its place only once all of it has reached the disk, so a failed save
// leaves an earlier file of that name untouched. Returns 1 when the whole
// file was written, 0 otherwise, with the path and the system's text (or why
// the place is unsafe) in failure (when given).
int WriteScanInfo(const std::string& path, const SCANINFOCONTENT& content, const platform::SourceIdentity& source,
                  std::string* failure = nullptr);

#pragma once
// Reading a scan-information file into a new tree, apart from the session.
#include <string>

#include "engine/volume/node.h"
#include "engine/volume/volume_info.h"
#include "platform/source_device.h"

struct LOADEDSCAN {
  std::u16string sourceName;
  VOLUMEINFO volumeInfo{};
  NODE* root = nullptr;  // owned by the caller once ReadScanInfo succeeded
};

// Reads the whole file from source. On success fills scan and returns true; on
// failure frees whatever was built, leaves scan.root null, puts the reason in
// failure and returns false. Every read is bounded by the file's size, and
// the tree is built without recursion.
bool ReadScanInfo(platform::SourceDevice& source, LOADEDSCAN& scan, std::string& failure);

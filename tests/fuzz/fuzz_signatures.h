#pragma once
// A selected signature list for the fuzz targets: every pattern of every
// registered format, so input that starts like a known format reaches its walk.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/carving/recognisers/format_descriptor.h"
#include "engine/volume/file_signature.h"

namespace fuzz {

inline std::vector<FILESIGNATURE> SelectedList() {
  std::vector<FILESIGNATURE> list;
  for (const FormatDescriptor* format : RegisteredFormats()) {
    for (const SignaturePattern& pattern : format->patterns) {
      FILESIGNATURE record{};
      record.selected = 1;
      record.patternLength = static_cast<std::uint8_t>(pattern.bytes.size());
      record.patternOffset = pattern.offset;
      std::memcpy(record.pattern, pattern.bytes.data(), pattern.bytes.size());
      std::memcpy(record.extension, "bin", 3);
      std::memcpy(record.category, "Fuzz", 4);
      record.typeNumber = format->typeNumber;
      record.userSize = 1024;
      record.defaultSize = 1;
      list.push_back(record);
    }
  }
  return list;
}

}  // namespace fuzz

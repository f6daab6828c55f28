#pragma once
// The up-case table of an exFAT volume and the name hash built with it. The
// table maps each UTF-16 unit to its capital; stored compressed, a 0xFFFF
// unit followed by a count stands for that many units that map to themselves.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/volume/byte_reader.h"

class EXFATUPCASE {
 public:
  // Maps only a-z, for a volume whose table cannot be read.
  EXFATUPCASE();
  // The table stored in bytes, when its checksum (tableChecksum of the up-case
  // table entry) matches; otherwise the a-z mapping, and Loaded() is false.
  EXFATUPCASE(ByteSpan bytes, std::uint32_t tableChecksum);

  bool Loaded() const { return loaded_; }
  char16_t Upcase(char16_t unit) const { return map_[unit]; }
  // The NameHash of a Stream Extension entry for name.
  std::uint16_t NameHash(std::u16string_view name) const;

 private:
  std::vector<char16_t> map_;  // 65,536 units
  bool loaded_ = false;
};

// The checksum the up-case table entry keeps: that of the boot region, over every byte.
std::uint32_t ExfatTableChecksum(ByteSpan bytes);

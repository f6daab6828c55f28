#pragma once
// A selected signature list for the fuzz targets: one pattern for every
// recogniser, so input that starts like a known format reaches its walk.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/volume/file_signature.h"

namespace fuzz {

struct Pattern {
  std::uint32_t typeNumber;
  std::uint16_t offset;
  std::vector<std::uint8_t> bytes;
};

inline const std::vector<Pattern> kPatterns = {
    {142, 0, {'B', 'M'}}, {62, 0, {'I', 'D'}}, {61, 0, {'M', 'T', 'h', 'd'}}, {68, 8, {'W', 'A', 'V', 'E'}},
    {4, 8, {'A', 'V', 'I', ' '}}, {18, 0, {0, 0, 1, 0xBA}}, {291, 4, {'f', 't', 'y', 'p'}},
    {63, 4, {'m', 'o', 'o', 'v'}}, {161, 0, {'G', 'I', 'F', '8', '9', 'a'}}, {208, 0, {'I', 'I', '*'}},
    {167, 0, {0xFF, 0xD8, 0xFF}}, {203, 0, {'I', 'I', '*', 0}}, {203, 0, {'M', 'M', 0, '*'}},
    {207, 0, {0, 'M', 'R', 'M'}}, {235, 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}},
    {185, 0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}}, {15, 0, {'M', 'M', 0, '*', 0, 0, 0, 8}},
    {5, 0, {'I', 'I', '*', 0, 0x10, 0, 0, 0, 'C', 'R'}}};

inline std::vector<FILESIGNATURE> SelectedList() {
  std::vector<FILESIGNATURE> list;
  for (const Pattern& p : kPatterns) {
    FILESIGNATURE record{};
    record.selected = 1;
    record.patternLength = static_cast<std::uint8_t>(p.bytes.size());
    record.patternOffset = p.offset;
    std::memcpy(record.pattern, p.bytes.data(), p.bytes.size());
    std::memcpy(record.extension, "bin", 3);
    std::memcpy(record.category, "Fuzz", 4);
    record.typeNumber = p.typeNumber;
    record.userSize = 1024;
    record.defaultSize = 1;
    list.push_back(record);
  }
  return list;
}

}  // namespace fuzz

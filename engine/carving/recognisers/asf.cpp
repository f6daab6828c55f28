// ASF (WMV, WMA): top-level objects, each a GUID and a 64-bit size: the
// header object, the data object and the index objects behind it. The file
// ends after the last object whose GUID is one a file holds at top level.
#include <array>
#include <cstring>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

using Guid = std::array<std::uint8_t, 16>;

// Header, data, simple index, index, media object index, timecode index.
constexpr std::array<Guid, 6> kTopLevel = {{
    {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C},
    {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C},
    {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB},
    {0xD3, 0x29, 0xE2, 0xD6, 0xDA, 0x35, 0xD1, 0x11, 0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE},
    {0xF8, 0x03, 0xB1, 0xFE, 0xAD, 0x12, 0x64, 0x4C, 0x84, 0x0F, 0x2A, 0x1D, 0x2F, 0x7A, 0xD4, 0x8C},
    {0xD0, 0x3F, 0xB7, 0x3C, 0x4A, 0x0C, 0x03, 0x48, 0x95, 0x3D, 0xED, 0xF7, 0xB6, 0x22, 0x8F, 0x0C},
}};
constexpr std::uint64_t kObjectHeader = 24;

bool IsTopLevel(ByteSpan guid) {
  for (const Guid& known : kTopLevel) {
    if (std::memcmp(guid.data(), known.data(), 16) == 0) return true;
  }
  return false;
}

}  // namespace

RecogniserResult RecogniseAsf(CarvedContent& content) {
  std::uint64_t at = 0;
  std::uint32_t objects = 0;
  while (content.Running()) {
    ByteSpan object = content.Bytes(at, kObjectHeader);
    if (object.empty() || !IsTopLevel(object.subspan(0, 16))) break;
    std::uint64_t size = Le64(object, 16);
    if (size < kObjectHeader || !content.Contains(at, size)) break;
    at += size;
    ++objects;
  }
  if (objects < 2 || !content.Running()) return Rejected();
  return Accepted(at);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, 0, "wmv", "Video"}};
}  // namespace

extern const FormatDescriptor kAsfFormat{1050, 4194304, kPatterns, RecogniseAsf};

// Matroska and WebM: the EBML header, then the Segment, whose size gives the
// file's end. A Segment of unknown size (a recording that was never closed)
// is measured by walking its top-level elements while their IDs are ones a
// Segment holds. The EBML header's DocType names the extension.
#include <array>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::array<std::uint32_t, 8> kSegmentChildren = {0x114D9B74, 0x1549A966, 0x1F43B675, 0x1654AE6B,
                                                           0x1C53BB6B, 0x1941A469, 0x1043A770, 0x1254C367};
constexpr std::uint32_t kVoid = 0xEC;

struct VINT {
  std::uint64_t value = 0;
  std::size_t length = 0;  // 0 when invalid
  bool unknown = false;    // all value bits set: unknown size
};

// An EBML variable-length number at offset; keepMarker for element IDs.
VINT ReadVint(CarvedContent& content, std::uint64_t offset, bool keepMarker) {
  std::optional<std::uint8_t> lead = content.Byte(offset);
  if (!lead || *lead == 0) return {};
  std::size_t length = 1;
  while ((*lead & (0x80 >> (length - 1))) == 0) ++length;
  ByteSpan bytes = content.Bytes(offset, length);
  if (bytes.empty()) return {};
  std::uint64_t value = keepMarker ? bytes[0] : bytes[0] & (0xFF >> length);
  bool allOnes = (bytes[0] & (0xFF >> length)) == (0xFF >> length);
  for (std::size_t i = 1; i < length; ++i) {
    value = value << 8 | bytes[i];
    allOnes = allOnes && bytes[i] == 0xFF;
  }
  return {value, length, !keepMarker && allOnes};
}

struct ELEMENT {
  std::uint32_t id = 0;
  std::uint64_t dataOffset = 0;
  VINT size;
};

ELEMENT ReadElement(CarvedContent& content, std::uint64_t offset) {
  VINT id = ReadVint(content, offset, true);
  if (id.length == 0 || id.length > 4) return {};
  VINT size = ReadVint(content, offset + id.length, false);
  if (size.length == 0) return {};
  return {static_cast<std::uint32_t>(id.value), offset + id.length + size.length, size};
}

std::string DocTypeExtension(CarvedContent& content, const ELEMENT& header) {
  std::uint64_t at = header.dataOffset;
  while (at < header.dataOffset + header.size.value) {
    ELEMENT child = ReadElement(content, at);
    if (child.size.length == 0 || child.size.unknown) break;
    if (child.id == kDocType) return content.Equals(child.dataOffset, "webm", 4) ? "webm" : "mkv";
    at = child.dataOffset + child.size.value;
  }
  return {};
}

bool IsSegmentChild(std::uint32_t id) {
  for (std::uint32_t child : kSegmentChildren) {
    if (child == id) return true;
  }
  return id == kVoid;
}

// End of a Segment of unknown size: its children walked while they are known and sized.
std::uint64_t WalkUnknownSegment(CarvedContent& content, std::uint64_t at) {
  while (content.Running()) {
    ELEMENT child = ReadElement(content, at);
    if (child.size.length == 0 || child.size.unknown || !IsSegmentChild(child.id)) break;
    if (!content.Contains(child.dataOffset, child.size.value)) break;
    at = child.dataOffset + child.size.value;
  }
  return at;
}

}  // namespace

RecogniserResult RecogniseMatroska(CarvedContent& content) {
  ELEMENT header = ReadElement(content, 0);
  if (header.size.length == 0 || header.size.unknown || header.size.value > 4096) return Rejected();
  std::string extension = DocTypeExtension(content, header);
  if (extension.empty()) return Rejected();
  ELEMENT segment = ReadElement(content, header.dataOffset + header.size.value);
  if (segment.id != kSegment) return Rejected();
  std::uint64_t end = segment.size.unknown ? WalkUnknownSegment(content, segment.dataOffset)
                                           : segment.dataOffset + segment.size.value;
  if (!content.Running()) return Rejected();
  return Named(Accepted(end), extension);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"\x1A\x45\xDF\xA3"sv, 0, "mkv", "Video"}};
}  // namespace

extern const FormatDescriptor kMatroskaFormat{1051, 4194304, kPatterns, RecogniseMatroska};

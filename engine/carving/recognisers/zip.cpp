// ZIP archives and the documents built on them (docx, xlsx, pptx, odt, ods,
// odp, epub, jar, apk): the records are walked in order (local entries and
// their data, the central directory, the ZIP64 records) up to the end of the
// central directory and its comment. An entry whose sizes follow its data is
// measured by decoding its deflate stream with zlib. The members' names tell
// what kind of document the archive is.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/compressed_stream.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/zip_kind.h"

namespace {

constexpr std::uint32_t kLocalEntry = 0x04034B50;
constexpr std::uint32_t kCentralEntry = 0x02014B50;
constexpr std::uint32_t kEndOfDirectory = 0x06054B50;
constexpr std::uint32_t kZip64End = 0x06064B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint32_t kDataDescriptor = 0x08074B50;
constexpr std::uint32_t kDigitalSignature = 0x05054B50;
constexpr std::uint16_t kSizesFollow = 0x0008;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kZip64Size = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

struct ZIPWALK {
  std::uint64_t at = 0;
  ZipKind kind;
  bool ended = false;
};

// Offset of the data of the entry's ZIP64 extra field; nullopt when it has none.
std::optional<std::uint64_t> Zip64Extra(CarvedContent& content, std::uint64_t offset, std::uint64_t length) {
  for (std::uint64_t at = offset; at + 4 <= offset + length;) {
    std::optional<std::uint16_t> id = content.Le16(at);
    std::optional<std::uint16_t> size = content.Le16(at + 2);
    if (!id || !size) return std::nullopt;
    if (*id == kZip64ExtraId) return at + 4;
    at += 4 + *size;
  }
  return std::nullopt;
}

// Offset past the data of the local entry whose header is at offset; 0 when it cannot be measured.
std::uint64_t LocalEntryEnd(CarvedContent& content, std::uint64_t offset, ZipKind& kind) {
  ByteSpan header = content.Bytes(offset, 30);
  if (header.empty()) return 0;
  std::uint16_t flags = Le16(header, 6);
  std::uint16_t method = Le16(header, 8);
  std::uint64_t compressed = Le32(header, 18);
  std::uint64_t nameLength = Le16(header, 26);
  std::uint64_t extraLength = Le16(header, 28);
  bool uncompressedIn64 = Le32(header, 22) == kZip64Size;
  std::optional<std::uint64_t> extra = Zip64Extra(content, offset + 30 + nameLength, extraLength);
  bool zip64 = compressed == kZip64Size || uncompressedIn64 || extra.has_value();
  // Sizes too large for the header lie in the ZIP64 field: the uncompressed one first, when it is there too.
  if (compressed == kZip64Size && extra) compressed = content.Le64(*extra + (uncompressedIn64 ? 8 : 0)).value_or(0);
  std::uint64_t data = offset + 30 + nameLength + extraLength;
  kind.Note(content, offset + 30, nameLength, data, method == 0 ? compressed : 0);
  if ((flags & kSizesFollow) == 0) return data + compressed;
  if (method != kDeflated) return 0;
  std::optional<std::uint64_t> length = DeflateStreamLength(content, data, DeflateWrapping::Raw);
  if (!length) return 0;
  std::uint64_t end = data + *length;
  bool signature = content.Le32(end).value_or(0) == kDataDescriptor;
  // The descriptor: its signature (optional), the CRC, and both sizes in 8 bytes each for ZIP64 entries.
  return end + (signature ? 4 : 0) + 4 + (zip64 ? 16 : 8);
}

// Steps over the record at walk.at; false when no known record is there.
bool StepRecord(CarvedContent& content, ZIPWALK& walk) {
  std::optional<std::uint32_t> signature = content.Le32(walk.at);
  if (!signature) return false;
  std::uint64_t next = 0;
  if (*signature == kLocalEntry) {
    next = LocalEntryEnd(content, walk.at, walk.kind);
  } else if (*signature == kCentralEntry) {
    ByteSpan entry = content.Bytes(walk.at, 46);
    if (!entry.empty()) next = walk.at + 46 + Le16(entry, 28) + Le16(entry, 30) + Le16(entry, 32);
  } else if (*signature == kEndOfDirectory) {
    std::optional<std::uint16_t> comment = content.Le16(walk.at + 20);
    if (comment) next = walk.at + 22 + *comment;
    walk.ended = comment.has_value();
  } else if (*signature == kZip64End) {
    std::optional<std::uint32_t> low = content.Le32(walk.at + 4);
    if (low && content.Le32(walk.at + 8).value_or(1) == 0) next = walk.at + 12 + *low;
  } else if (*signature == kZip64Locator) {
    next = walk.at + 20;
  } else if (*signature == kDigitalSignature) {
    next = walk.at + 6 + content.Le16(walk.at + 4).value_or(0);
  }
  if (next <= walk.at || next > content.Available()) return false;
  walk.at = next;
  return true;
}

}  // namespace

RecogniserResult RecogniseZip(CarvedContent& content) {
  ZIPWALK walk;
  while (!walk.ended && content.Running() && StepRecord(content, walk)) {
  }
  if (!walk.ended || !content.Running()) return Rejected();
  return Named(Accepted(walk.at), walk.kind.Extension());
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"PK\x03\x04"sv, 0, "zip", "Archives"}};
}  // namespace

extern const FormatDescriptor kZipFormat{1010, 1048576, kPatterns, RecogniseZip};

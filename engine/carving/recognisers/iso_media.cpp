// QuickTime and ISO base media files (MP4, MOV, 3GP, 3G2, M4A, M4V, HEIC,
// AVIF, CR3): a chain of top-level boxes, each a 32-bit size (1 = a 64-bit
// size follows the type) and a four-character type of letters, digits or
// spaces. The chain ends at a size of 0 or too small, another type, a box
// reaching past the end of the source, or a second "ftyp": that box only
// opens a file, so it is the next file, directly behind this one when this
// one ends on a sector boundary. The first box is "ftyp" (with a printable
// brand), and the extension follows the major brand; or, for QuickTime files
// written without one, "moov", "mdat", "wide", "free" or "skip". Those boxes
// also lie inside other files, so such a chain is a movie only when it holds
// both the movie header box and the media data box.
#include <array>
#include <string_view>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kLargeSizeFollows = 1;
constexpr std::uint64_t kBoxHeader = 8;
constexpr std::uint64_t kLongestTypeBox = 4096;

bool IsBoxType(ByteSpan type) {
  for (std::uint8_t c : type) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
  }
  return true;
}

bool IsPrintable(ByteSpan bytes) {
  for (std::uint8_t c : bytes) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The box's size, 0 when it ends the chain.
std::uint64_t BoxSize(CarvedContent& content, std::uint64_t offset) {
  ByteSpan box = content.Bytes(offset, kBoxHeader);
  if (box.empty() || !IsBoxType(box.subspan(4, 4))) return 0;
  std::uint64_t size = Be32At(box, 0);
  std::uint64_t smallest = kBoxHeader;
  if (size == kLargeSizeFollows) {
    ByteSpan large = content.Bytes(offset + kBoxHeader, 8);
    if (large.empty()) return 0;
    size = std::uint64_t{Be32At(large, 0)} << 32 | Be32At(large, 4);
    smallest = kBoxHeader + 8;
  }
  return size >= smallest && content.Contains(offset, size) ? size : 0;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kBrands = {{
    {"heic", "heic"}, {"heix", "heic"}, {"hevc", "heic"}, {"heim", "heic"}, {"heis", "heic"}, {"mif1", "heic"},
    {"msf1", "heic"}, {"avif", "avif"}, {"avis", "avif"}, {"crx ", "cr3"}, {"M4A ", "m4a"}, {"M4V ", "m4v"},
    {"M4VH", "m4v"}, {"qt  ", "mov"}, {"3gp4", "3gp"}, {"3gp5", "3gp"},
}};

// The extension the major brand names; empty for the record's own.
std::string ExtensionOfBrand(ByteSpan brand, CarvedContent& content, std::uint64_t typeBoxSize) {
  std::string_view major(reinterpret_cast<const char*>(brand.data()), 4);
  // Still images in HEIF name "avif" among their compatible brands when they hold AV1.
  if (major == "mif1" && typeBoxSize <= kLongestTypeBox) {
    ByteSpan box = content.Bytes(0, static_cast<std::size_t>(typeBoxSize));
    for (std::size_t at = 16; at + 4 <= box.size(); at += 4) {
      if (std::string_view(reinterpret_cast<const char*>(box.data() + at), 4) == "avif") return "avif";
    }
  }
  for (const auto& [name, extension] : kBrands) {
    if (name == major) return std::string(extension);
  }
  if (major.starts_with("3gp")) return "3gp";
  if (major.starts_with("3g2")) return "3g2";
  return {};
}

bool PlausibleFirstBox(ByteSpan header) {
  std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
  if (type == "ftyp") return IsPrintable(header.subspan(8, 4));
  return type == "moov" || type == "mdat" || type == "wide" || type == "free" || type == "skip";
}

}  // namespace

RecogniserResult RecogniseIsoMedia(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, 12);
  if (header.empty() || !PlausibleFirstBox(header)) return Rejected();
  std::uint64_t typeBoxSize = BoxSize(content, 0);
  if (typeBoxSize == 0) return Rejected();
  std::string extension;
  bool branded = content.Equals(4, "ftyp", 4);
  if (branded) {
    if (typeBoxSize > kLongestTypeBox) return Rejected();
    extension = ExtensionOfBrand(content.Bytes(8, 4), content, typeBoxSize);
  }
  std::uint64_t offset = 0;
  std::uint32_t boxes = 0;
  bool movie = false, media = false;
  while (content.Running()) {
    if (offset != 0 && content.Equals(offset + 4, "ftyp", 4)) break;
    std::uint64_t size = BoxSize(content, offset);
    if (size == 0) break;
    movie = movie || content.Equals(offset + 4, "moov", 4);
    media = media || content.Equals(offset + 4, "mdat", 4);
    offset += size;
    ++boxes;
  }
  if (boxes < 2 || !content.Running() || (!branded && !(movie && media))) return Rejected();
  return Named(Accepted(offset), extension);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {
    {"ftyp"sv, 4, "mp4", "Video"},          {"moov"sv, 4, "mov", "Video"},
    {"ftyp3gp"sv, 4, "3gp", "Video"},       {"ftypisom"sv, 4, "mp4", "Video"},
    {"ftypmp42"sv, 4, "mp4", "Video"},      {"ftypM4A "sv, 4, "m4a", "Audio"},
    {"ftypM4V "sv, 4, "m4v", "Video"},      {"ftypqt  "sv, 4, "mov", "Video"},
    {"ftypheic"sv, 4, "heic", "Graphics"},  {"ftypmif1"sv, 4, "heic", "Graphics"},
    {"ftypavif"sv, 4, "avif", "Graphics"},  {"ftypcrx "sv, 4, "cr3", "Camera Raw"},
    {"ftyp3g2"sv, 4, "3g2", "Video"},       {"mdat"sv, 4, "mov", "Video"},
    {"wide"sv, 4, "mov", "Video"},          {"free"sv, 4, "mov", "Video"},
    {"skip"sv, 4, "mov", "Video"},
};
}  // namespace

extern const FormatDescriptor kIsoMediaFormat{63, 4194304, kPatterns, RecogniseIsoMedia};

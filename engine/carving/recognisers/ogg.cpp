// Ogg (Vorbis, Opus, FLAC, Theora): pages, each "OggS", version 0, and a
// segment table giving its length. The walk follows the pages of the logical
// streams begun in the first page's group and ends after every one of them
// has sent its end-of-stream page; a page of a stream that was never begun
// there starts another file. The first stream's codec names the extension.
#include <algorithm>
#include <vector>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint8_t kBeginsStream = 0x02;
constexpr std::uint8_t kEndsStream = 0x04;
constexpr std::size_t kMostStreams = 64;

struct OGGPAGE {
  std::uint8_t flags = 0;
  std::uint32_t serial = 0;
  std::uint64_t length = 0;  // 0 when no page is there
};

OGGPAGE PageAt(CarvedContent& content, std::uint64_t offset) {
  ByteSpan header = content.Bytes(offset, 27);
  if (header.empty() || !content.Equals(offset, "OggS", 4) || header[4] != 0 || (header[5] & 0xF8) != 0) return {};
  std::uint8_t flags = header[5];
  std::uint32_t serial = Le32(header, 14);
  std::uint8_t segments = header[26];
  ByteSpan table = content.Bytes(offset + 27, segments);  // header is not to be used past this read
  if (table.size() != segments) return {};
  std::uint64_t length = 27 + segments;
  for (std::uint8_t lacing : table) length += lacing;
  return {flags, serial, length};
}

std::string CodecExtension(CarvedContent& content, std::uint64_t packet) {
  if (content.Equals(packet, "OpusHead", 8)) return "opus";
  if (content.Equals(packet, "\x7F" "FLAC", 5)) return "oga";
  if (content.Equals(packet, "\x80theora", 7)) return "ogv";
  return {};
}

}  // namespace

RecogniserResult RecogniseOgg(CarvedContent& content) {
  std::vector<std::uint32_t> open;
  std::string extension = CodecExtension(content, 28);
  std::uint64_t end = 0;
  bool beginning = true;
  while (content.Running()) {
    OGGPAGE page = PageAt(content, end);
    if (page.length == 0) break;
    bool known = std::find(open.begin(), open.end(), page.serial) != open.end();
    if ((page.flags & kBeginsStream) != 0) {
      if (!beginning || known || open.size() >= kMostStreams) break;
      open.push_back(page.serial);
    } else if (!known) {
      break;
    }
    beginning = (page.flags & kBeginsStream) != 0;
    end += page.length;
    if ((page.flags & kEndsStream) != 0) std::erase(open, page.serial);
    if (open.empty()) break;
  }
  if (end == 0 || !content.Running()) return Rejected();
  return Named(Accepted(end), extension);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"OggS\0\x02"sv, 0, "ogg", "Audio"}};
}  // namespace

extern const FormatDescriptor kOggFormat{1041, 4194304, kPatterns, RecogniseOgg};

// Flash video: the header, then tags (audio 8, video 9, script data 18), each
// followed by a back-pointer holding its own length; the file ends after the
// last tag whose back-pointer agrees.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {
constexpr std::uint64_t kTagHeader = 11;
constexpr std::uint8_t kAudio = 8;
constexpr std::uint8_t kVideo = 9;
constexpr std::uint8_t kScriptData = 18;
}  // namespace

RecogniserResult RecogniseFlv(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, 9);
  if (header.empty() || (header[4] & 0xFA) != 0 || Be32At(header, 5) < 9) return Rejected();
  std::uint64_t at = Be32At(header, 5) + 4;  // past the header and the first back-pointer (0)
  std::uint64_t end = at;
  while (content.Running()) {
    ByteSpan tag = content.Bytes(at, kTagHeader);
    std::uint8_t type = tag.empty() ? 0 : tag[0] & 0x1F;
    if (type != kAudio && type != kVideo && type != kScriptData) break;
    std::uint64_t length = kTagHeader + (Be32At(tag, 0) & 0xFFFFFF);
    if (content.Be32(at + length).value_or(0) != length) break;
    at += length + 4;
    end = at;
  }
  if (!content.Running()) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"FLV\x01"sv, 0, "flv", "Video"}};
}  // namespace

extern const FormatDescriptor kFlvFormat{1052, 4194304, kPatterns, RecogniseFlv};

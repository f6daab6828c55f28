// Photoshop (PSD, and PSB with its 8-byte lengths): the header, three
// length-prefixed sections, then the merged image: raw, or RLE with a table
// of compressed row lengths.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kHeader = 26;
constexpr std::uint16_t kRaw = 0;
constexpr std::uint16_t kRle = 1;

}  // namespace

RecogniserResult RecognisePsd(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, kHeader);
  if (header.empty()) return Rejected();
  std::uint16_t version = Be16At(header, 4);
  std::uint64_t channels = Be16At(header, 12);
  std::uint64_t height = Be32At(header, 14);
  std::uint64_t width = Be32At(header, 18);
  std::uint64_t depth = Be16At(header, 22);
  if ((version != 1 && version != 2) || channels == 0 || channels > 56 || height == 0 || width == 0) return Rejected();
  std::uint64_t at = kHeader;
  at += 4 + content.Be32(at).value_or(0);  // colour mode data
  at += 4 + content.Be32(at).value_or(0);  // image resources
  std::uint64_t layers = content.Be32(at).value_or(0);
  if (version == 2) layers = layers << 32 | content.Be32(at + 4).value_or(0);
  at += (version == 1 ? 4 : 8) + layers;
  std::optional<std::uint16_t> compression = content.Be16(at);
  if (!compression) return Rejected();
  at += 2;
  std::uint64_t rows = channels * height;
  if (*compression == kRaw) return Accepted(at + rows * ((width * depth + 7) / 8));
  if (*compression != kRle) return Rejected();
  std::uint64_t countSize = version == 1 ? 2 : 4;
  std::uint64_t data = at + rows * countSize;
  if (data > content.Available()) return Rejected();  // also bounds the walk over the row counts
  for (std::uint64_t row = 0; row < rows && content.Running(); ++row) {
    std::optional<std::uint32_t> count =
        version == 1 ? std::optional<std::uint32_t>(content.Be16(at + row * 2)) : content.Be32(at + row * 4);
    if (!count) return Rejected();
    data += *count;
  }
  if (!content.Running()) return Rejected();
  return Accepted(data);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"8BPS\0\x01"sv, 0, "psd", "Graphics"},
                                          {"8BPS\0\x02"sv, 0, "psb", "Graphics"}};
}  // namespace

extern const FormatDescriptor kPsdFormat{1030, 1048576, kPatterns, RecognisePsd};

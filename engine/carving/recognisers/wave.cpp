// RIFF WAVE files: the RIFF length + 8, whatever the sound's coding. RF64
// and BW64 files, whose RIFF length is a placeholder, keep the real length
// in their first chunk, "ds64". Some taggers append a tag or list chunk
// behind the data without counting it in the RIFF length; such chunks
// directly behind the measured end are the file's too.
#include <array>
#include <string_view>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/riff_chunk.h"

namespace {

constexpr std::uint64_t kChunkHeader = 8;
constexpr std::uint64_t kDs64At = 12;
constexpr std::uint32_t kSmallestDs64 = 28;  // RIFF size, data size and sample count, 8 bytes each, and a table length

// The length of an RF64 or BW64 file from its ds64 chunk.
std::optional<std::uint64_t> MeasureRf64(CarvedContent& content) {
  if (!(content.Equals(0, "RF64", 4) || content.Equals(0, "BW64", 4)) || !content.Equals(8, "WAVE", 4) ||
      !content.Equals(kDs64At, "ds64", 4)) {
    return std::nullopt;
  }
  std::optional<std::uint32_t> ds64Length = content.Le32(kDs64At + 4);
  std::optional<std::uint64_t> riffLength = content.Le64(kDs64At + kChunkHeader);
  if (!ds64Length || !riffLength || *ds64Length < kSmallestDs64) return std::nullopt;
  std::uint64_t chunksEnd = kDs64At + kChunkHeader + *ds64Length;
  if (*riffLength < chunksEnd - kChunkHeader || !content.Contains(0, *riffLength) ||
      !content.Contains(0, *riffLength + kChunkHeader)) {
    return std::nullopt;
  }
  return *riffLength + kChunkHeader;
}

constexpr std::array<std::string_view, 6> kAppendedChunks = {"id3 ", "ID3 ", "LIST", "JUNK", "bext", "iXML"};

bool IsAppendedChunk(CarvedContent& content, std::uint64_t offset) {
  for (std::string_view tag : kAppendedChunks) {
    if (content.Equals(offset, tag.data(), tag.size())) return true;
  }
  return false;
}

// end, moved over the chunks a tagger appended behind it (each padded to an even length).
std::uint64_t AfterAppendedChunks(CarvedContent& content, std::uint64_t end) {
  while (content.Running() && IsAppendedChunk(content, end)) {
    std::optional<std::uint32_t> length = content.Le32(end + 4);
    if (!length) break;
    std::uint64_t next = end + kChunkHeader + *length + (*length & 1);
    if (!content.Contains(0, next)) break;
    end = next;
  }
  return end;
}

}  // namespace

RecogniserResult RecogniseWave(CarvedContent& content) {
  std::optional<std::uint64_t> length = MeasureRf64(content);
  if (!length) length = MeasureChunkContainer(content, "RIFF", "WAVE", ChunkOrder::Little);
  return length ? Accepted(AfterAppendedChunks(content, *length)) : Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"WAVE"sv, 8, "wav", "Audio"}};
}  // namespace

extern const FormatDescriptor kWaveFormat{68, 4194304, kPatterns, RecogniseWave};

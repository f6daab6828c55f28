// MPEG transport streams (TS, and the M2TS of AVCHD cameras and Blu-ray with
// a 4-byte time stamp before each packet): fixed-size packets, each starting
// with the sync byte 0x47; the stream ends at the last packet whose sync byte
// is in place. The first packet must carry a table (PAT or SDT) starting
// there, which is how muxers and cameras begin a file. Streams carry no end
// mark: two laid end to end, with no gap between, are one find.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint8_t kSync = 0x47;
constexpr std::uint64_t kPacket = 188;
constexpr std::uint64_t kStampedPacket = 192;
constexpr std::uint64_t kFewestPackets = 8;

std::uint64_t MeasurePackets(CarvedContent& content, std::uint64_t stride, std::uint64_t syncOffset) {
  std::uint64_t packets = 0;
  while (content.Running() && content.Byte(packets * stride + syncOffset).value_or(0) == kSync &&
         content.Contains(packets * stride, stride)) {
    ++packets;
  }
  return packets >= kFewestPackets && content.Running() ? packets * stride : 0;
}

}  // namespace

RecogniserResult RecogniseTransportStream(CarvedContent& content) {
  bool stamped = content.Byte(0).value_or(0) != kSync;
  std::uint64_t size = stamped ? MeasurePackets(content, kStampedPacket, 4) : MeasurePackets(content, kPacket, 0);
  if (size == 0) return Rejected();
  return Named(Accepted(size), stamped ? "m2ts" : "");
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {
    {"\x47\x40\x00\x10"sv, 0, "mts", "Video"}, {"\x47\x40\x11\x10"sv, 0, "mts", "Video"},
    {"\x47\x40\x00\x10"sv, 4, "m2ts", "Video"}, {"\x47\x40\x11\x10"sv, 4, "m2ts", "Video"},
};
}  // namespace

extern const FormatDescriptor kTransportStreamFormat{1054, 4194304, kPatterns, RecogniseTransportStream};

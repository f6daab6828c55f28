// Map files of any text: the parser either refuses them or gives a map whose
// blocks cover it from 0 without gaps, which writes out as text that reads back
// into the same map (its source fingerprint too, which lies inside it), and
// whose unfinished stretches are sorted and inside it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/imaging/map_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MAPPARSE parsed = ParseRescueMap(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.map) {
    if (parsed.error.empty()) __builtin_trap();
    return 0;
  }
  const RescueMap& map = *parsed.map;
  std::uint64_t next = 0;
  for (const MAPBLOCK& block : map.Blocks()) {
    if (block.extent.offset != next || block.extent.length == 0) __builtin_trap();
    next = block.extent.End();
  }
  if (next != map.Size() || map.position > map.Size()) __builtin_trap();
  std::uint64_t end = 0;
  for (const BYTEEXTENT& extent : map.UnfinishedExtents()) {
    if (extent.offset < end || extent.End() > map.Size() || extent.length == 0) __builtin_trap();
    end = extent.End();
  }
  if (map.fingerprint && (map.fingerprint->extent.length == 0 || map.fingerprint->extent.End() > map.Size())) {
    __builtin_trap();
  }
  std::vector<std::string> comments{"fuzz"};
  if (map.fingerprint) comments.push_back(DescribeFingerprint(*map.fingerprint));
  std::string text = FormatRescueMap(map, comments);
  MAPPARSE again = ParseRescueMap(text);
  if (!again.map || again.map->fingerprint != map.fingerprint || FormatRescueMap(*again.map, comments) != text) {
    __builtin_trap();
  }
  return 0;
}

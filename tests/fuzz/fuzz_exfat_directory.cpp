// The entries of one exFAT directory over any bytes: parsed set by set over
// the whole input, and fed as clusters of 512 to 4096 bytes (bits 0-1 of the
// first byte) as the walk feeds a directory's chain, with the checks that
// judge a deleted folder's guessed clusters. Every step must advance.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/exfat/exfat_directory.h"
#include "engine/exfat/exfat_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const EXFATUPCASE upcase;
  const ByteSpan entries(data + 1, size - 1);
  for (std::size_t index = 0; index < entries.size() / 32;) {
    const EXFATENTRYPARSE step = ParseExfatEntrySet(entries, index, upcase, true);
    if (step.outcome == ExfatParseOutcome::EndOfDirectory) break;
    if (step.entries == 0) __builtin_trap();
    index += step.entries;
  }
  const std::size_t clusterBytes = std::size_t{512} << (data[0] & 3);
  std::uint64_t sets = 0;
  EXFATDIRECTORYPARSE parse(upcase, [&sets](const EXFATENTRYSET& set, std::uint64_t) {
    if (set.name.empty() || set.name.size() > 255) __builtin_trap();
    ++sets;
  });
  for (std::size_t at = 0; at < entries.size(); at += clusterBytes) {
    std::vector<std::uint8_t> cluster(clusterBytes, 0);
    std::copy(entries.begin() + static_cast<std::ptrdiff_t>(at),
              entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), at + clusterBytes)), cluster.begin());
    (void)LooksLikeExfatEntries(cluster);
    (void)parse.RepeatsName(cluster);
    if (!parse.Feed(cluster, at)) break;
  }
  parse.Finish();
  return sets > entries.size() ? 1 : 0;
}

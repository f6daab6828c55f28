// Loading what an exFAT volume keeps once open: the boot region (checked
// again with its checksum, so a boot sector that merely looks right is not
// trusted), then the allocation bitmap, up-case table and label that the
// root directory's first entries name.
#include <cstring>

#include "engine/exfat/exfat_entries.h"
#include "engine/exfat/exfat_layout.h"
#include "engine/exfat/exfat_volume.h"
#include "engine/volume/byte_reader.h"

namespace {

// The root directory is read for its tables up to this size; a directory
// cannot be larger.
constexpr std::uint64_t kMaxDirectoryBytes = 256ULL << 20;
// The up-case table holds at most 65,536 two-byte units uncompressed.
constexpr std::uint64_t kMaxUpcaseBytes = 2 * 65536;

void LoadBitmap(EXFATVOLUME& reader, EXFATSTATE& state, std::uint32_t firstCluster, std::uint64_t length) {
  const EXFATGEOMETRY& g = state.geometry;
  const std::uint64_t needed = (std::uint64_t{g.clusterCount} + 7) / 8;
  if (length < needed) return;
  const std::uint64_t clusters = (needed + g.ClusterBytes() - 1) / g.ClusterBytes();
  std::vector<std::uint32_t> chain = ExfatChain(reader, firstCluster, clusters);
  if (chain.size() < clusters) return;
  state.bitmapClusters = std::move(chain);
  state.bitmapBytes = needed;
}

void LoadUpcase(EXFATVOLUME& reader, EXFATSTATE& state, std::uint32_t firstCluster, std::uint64_t length,
                std::uint32_t checksum) {
  if (length == 0 || length > kMaxUpcaseBytes) return;
  const std::uint32_t clusterBytes = state.geometry.ClusterBytes();
  const std::vector<std::uint32_t> chain = ExfatChain(reader, firstCluster, (length + clusterBytes - 1) / clusterBytes);
  std::vector<std::uint8_t> table(chain.size() * std::uint64_t{clusterBytes});
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (reader.ReadCluster(chain[i], std::span(table).subspan(i * clusterBytes, clusterBytes)) != 0) return;
  }
  if (table.size() < length) return;
  table.resize(length);
  state.upcase = EXFATUPCASE(table, checksum);
}

// Handles one entry of the root directory; false at its end.
bool TakeRootEntry(EXFATVOLUME& reader, EXFATSTATE& state, ByteSpan entry) {
  const bool secondFat = state.geometry.UsesSecondFat();
  const std::uint32_t first = Le32(entry, offsetof(EXFATTABLEENTRY, firstCluster));
  const std::uint64_t length = Le64(entry, offsetof(EXFATTABLEENTRY, dataLength));
  switch (entry[0]) {
    case EXFAT_END_OF_DIRECTORY: return false;
    case EXFAT_ALLOCATION_BITMAP:
      if (((entry[1] & 1) != 0) == secondFat && state.bitmapClusters.empty()) LoadBitmap(reader, state, first, length);
      break;
    case EXFAT_UPCASE_TABLE:
      if (!state.upcase.Loaded()) {
        LoadUpcase(reader, state, first, length, Le32(entry, offsetof(EXFATTABLEENTRY, tableChecksum)));
      }
      break;
    case EXFAT_VOLUME_LABEL: state.label = ExfatLabelOf(entry); break;
    default: break;
  }
  return true;
}

void LoadRootTables(EXFATVOLUME& reader, EXFATSTATE& state) {
  const std::uint32_t clusterBytes = state.geometry.ClusterBytes();
  std::vector<std::uint8_t> cluster(clusterBytes);
  for (std::uint32_t c : ExfatChain(reader, state.geometry.rootCluster, kMaxDirectoryBytes / clusterBytes)) {
    if (reader.ReadCluster(c, cluster) != 0) return;
    for (std::size_t at = 0; at + EXFAT_ENTRY_BYTES <= cluster.size(); at += EXFAT_ENTRY_BYTES) {
      if (!TakeRootEntry(reader, state, ByteSpan(cluster).subspan(at, EXFAT_ENTRY_BYTES))) return;
    }
  }
}

}  // namespace

std::unique_ptr<EXFATSTATE> LoadExfatState(const Volume& volume) {
  const VOLUMEGEOMETRY& recognised = volume.Geometry();
  auto state = std::make_unique<EXFATSTATE>();
  if (__builtin_mul_overflow(recognised.volumeStartSector, std::uint64_t{volume.SectorBytes()}, &state->volumeOffset)) {
    return nullptr;
  }
  const EXFATBOOTREAD boot = ReadExfatBootRegion(volume.Device(), state->volumeOffset);
  if (!boot.geometry) return nullptr;
  // The region that passed must describe the volume recognised (its backup
  // may be all that passed, and then it is the same volume's or nothing).
  VOLUMEINFO found = ToVolumeInfo(ExfatVolumeGeometry(*boot.geometry, recognised.volumeStartSector), volume.Driver());
  const VOLUMEINFO expected = ToVolumeInfo(recognised, volume.Driver());
  found.alternateBootSector = expected.alternateBootSector;
  if (std::memcmp(&found, &expected, sizeof found) != 0) return nullptr;
  state->geometry = *boot.geometry;
  EXFATVOLUME reader(volume, *state);
  LoadRootTables(reader, *state);
  return state;
}

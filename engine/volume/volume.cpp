#include "engine/volume/volume.h"

#include <algorithm>
#include <cerrno>

#include "engine/volume/file_system.h"

Volume::Volume(SourceView device, const VOLUMEGEOMETRY& geometry, const FileSystem* fileSystem)
    : device_(std::move(device)), geometry_(geometry), fileSystem_(fileSystem) {}

std::uint32_t Volume::SectorBytes() const { return geometry_.bytesPerSector != 0 ? geometry_.bytesPerSector : 512; }

std::uint64_t Volume::DeviceSectors() const { return (device_.Size() + SectorBytes() - 1) / SectorBytes(); }

std::uint64_t Volume::MissingSectors() const {
  const std::uint64_t end = geometry_.EndSector();
  const std::uint64_t held = device_.Size() / SectorBytes();
  return end > held ? end - std::max(held, geometry_.volumeStartSector) : 0;
}

namespace {

std::uint64_t BytesOf(std::uint64_t sectors, std::uint64_t sectorBytes) {
  std::uint64_t bytes = 0;
  return __builtin_mul_overflow(sectors, sectorBytes, &bytes) ? ~0ULL : bytes;
}

std::uint64_t EndOf(std::uint64_t offset, std::uint64_t count) {
  return count > ~0ULL - offset ? ~0ULL : offset + count;
}

// Bytes of [from, to) that lie inside [begin, end).
std::uint64_t Overlap(std::uint64_t from, std::uint64_t to, std::uint64_t begin, std::uint64_t end) {
  const std::uint64_t low = std::max(from, begin);
  const std::uint64_t high = std::min(to, end);
  return low < high ? high - low : 0;
}

}  // namespace

Volume::Extent Volume::ByteExtent() const {
  if (fileSystem_ == nullptr) return {0, ~0ULL};
  // A copy of the boot sector may lie just past the sectors the file system
  // counts as its own (NTFS keeps it in the partition's last sector).
  const std::uint64_t endSector = std::max(geometry_.EndSector(), geometry_.alternateBootSector + 1);
  return {BytesOf(geometry_.volumeStartSector, SectorBytes()), BytesOf(endSector, SectorBytes())};
}

std::uint64_t Volume::KnownUnreadBytes(std::uint64_t firstSector, std::uint64_t count) const {
  const std::uint64_t offset = BytesOf(firstSector, SectorBytes());
  if (offset == ~0ULL) return 0;
  const std::uint64_t end = EndOf(offset, count);
  const Extent extent = ByteExtent();
  const std::uint64_t inside = Overlap(offset, end, extent.begin, extent.end);
  const std::uint64_t insideFrom = std::max(offset, extent.begin);
  const std::uint64_t pastDevice =
      fileSystem_ == nullptr ? 0 : Overlap(insideFrom, insideFrom + inside, device_.Size(), ~0ULL);
  const std::uint64_t mapped = inside == 0 ? 0 : device_.MappedUnreadBytes(insideFrom, inside);
  return (count - inside) + pastDevice + mapped;
}

READREPORT Volume::ReadSectors(std::span<std::uint8_t> buffer, std::uint64_t firstSector, ReadEffort effort,
                               const KeepReading& keepReading) const {
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  const std::uint64_t offset = BytesOf(firstSector, SectorBytes());
  // A damaged sector number far past any device reads as nothing at all.
  if (offset == ~0ULL) return {};
  const std::uint64_t end = EndOf(offset, buffer.size());
  const Extent extent = ByteExtent();
  const std::uint64_t from = std::max(offset, extent.begin);
  const std::uint64_t to = std::min(end, extent.end);
  READREPORT report;
  // What lies outside the volume belongs to its neighbours (another
  // partition, or nothing): a damaged run pointing there reads as unread
  // zeros, never as another volume's bytes.
  if (offset < from) report.Add({offset, std::min(from, end) - offset, ENODATA});
  if (from < to) {
    report.Append(device_.Read(from, buffer.subspan(from - offset, to - from), effort, keepReading));
    // The volume says these bytes should be there: a truncated image lacks them.
    const std::uint64_t deviceEnd = std::max(from, device_.Size());
    if (fileSystem_ != nullptr && deviceEnd < to) report.Add({deviceEnd, to - deviceEnd, ENODATA});
  }
  if (std::max(to, offset) < end) report.Add({std::max(to, offset), end - std::max(to, offset), ENODATA});
  return report;
}

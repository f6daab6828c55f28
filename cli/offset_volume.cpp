/*
 * Turns the sector an --offset names into a volume. It tries, in turn, a volume whose backup boot
 * sector lies there, then one that starts there by partition entry or backup copy, and last a
 * forward search from there for a backup copy pointing back at it. The search runs only when the
 * position lies inside the device and does not read cleanly as a boot sector; session.runFlag is
 * raised around it so Ctrl-C can stop it.
 */
#include "cli/offset_volume.h"

#include <array>
#include <cstdio>

#include "cli/terminal_text.h"
#include "engine/disk/boot_probe.h"
#include "engine/disk/partition_table.h"
#include "engine/session/session.h"
#include "engine/volume/operation.h"

namespace {

// A read that is not Clean counts as no boot sector, so an unreadable sector still leads on to the
// search.
bool HoldsBootSector(const SourceView& device, std::uint64_t byte) {
  std::array<std::uint8_t, 512> sector{};
  return device.Read(byte, sector, ReadEffort::Once).Clean() && ProbeBootSector(sector).has_value();
}

std::optional<FOUNDVOLUME> SearchOn(const SourceView& device, std::uint64_t sector, std::uint64_t startByte,
                                    const std::string& source) {
  std::fprintf(stderr,
               "Sector %llu of %s holds no boot sector; reading on from there for a backup boot sector "
               "of a volume that starts there (Ctrl-C stops)\n",
               static_cast<unsigned long long>(sector), TerminalSafe(source).c_str());
  session.runFlag.store(1);
  OPERATION operation(session.runFlag, Host());
  std::optional<FOUNDVOLUME> found = SearchBackupOf(device, startByte, operation);
  session.runFlag.store(0);
  return found;
}

}  // namespace

std::optional<FOUNDVOLUME> VolumeForOffset(const SourceView& device, std::uint64_t sector, const std::string& source) {
  std::uint64_t startByte = 0;
  // An offset whose byte position does not fit 64 bits yields no volume instead of wrapping, e.g.
  // sector 2^55 with 512-byte sectors.
  if (__builtin_mul_overflow(sector, std::uint64_t{device.SectorSize()}, &startByte)) return std::nullopt;
  if (std::optional<FOUNDVOLUME> backedUp = VolumeBackedUpAt(device, startByte)) return backedUp;
  if (std::optional<FOUNDVOLUME> found = VolumeStartingAt(device, ReadPartitionTable(device), startByte)) return found;
  // Past the end there is nothing to search; a readable boot sector that matched no volume also
  // ends here without a search.
  if (startByte >= device.Size() || HoldsBootSector(device, startByte)) return std::nullopt;
  return SearchOn(device, sector, startByte, source);
}

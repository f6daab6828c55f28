/*
 * Turns --partition, --offset, the source and the command's DiskVolume setting into one recognised
 * session volume, or an exit status with its reason on stderr. OpenChosenVolume checks and parses
 * the options and opens the device. It then tries, in order: the offset given, the partition
 * given, a volume at sector 0, and finally either the disk's only table volume or a refusal that
 * lists the volumes. Every FOUNDVOLUME is opened through OpenFound, which can use a backup boot
 * sector. Described and SayNoVolume give the shared messages, escaping paths and labels for the
 * terminal.
 */
#include "cli/volume_choice.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/disk_output.h"
#include "cli/offset_volume.h"
#include "cli/terminal_text.h"
#include "engine/disk/partition_table.h"
#include "engine/disk/volume_search.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/file_system.h"
#include "engine/volume/wide_text.h"
#include "platform/source_device.h"

const std::vector<std::string> kVolumeChoiceOptions = {"partition", "offset"};

namespace {

std::uint64_t ParseCount(const std::string& option, const std::string& value, std::uint64_t least) {
  std::uint64_t number = 0;
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, number);
  // from_chars does not skip spaces or take a sign, and stop != end rejects trailing text such as
  // "12k". With least 1, "--partition 0" gives "--partition takes a number from 1 on, not '0'".
  if (value.empty() || error != std::errc{} || stop != end || number < least) {
    throw UsageError("--" + option + " takes a number" + (least > 0 ? " from 1 on" : "") + ", not '" + value + "'");
  }
  return number;
}

std::string Described(const FOUNDVOLUME& v) {
  // The start sector goes through SourceSector together with the volume's and the device's sector
  // sizes, so the printed number matches the source's own sector numbering.
  const std::uint64_t start = SourceSector(v.startSector, v.bytesPerSector, session.device.SectorSize());
  std::string text = std::string(FileSystemName(v.fileSystemKind)) + " volume at sector " + std::to_string(start) +
                     ", " + std::to_string(v.sectorCount) + " sectors";
  // Partition 0 gets no "partition N:" prefix; --partition values start at 1.
  if (v.partition != 0) text = "partition " + std::to_string(v.partition) + ": " + text;
  if (!v.label.empty()) text += ", label \"" + TerminalName(v.label) + "\"";
  if (v.foundBy == VOLUMEFINDER::BackupBootSector) text += ", opened from its backup boot sector";
  return text;
}

// A volume whose boot sector recognition accepts but whose file system is
// not where that boot sector says: damaged past opening.
void SayUnopenable(const FOUNDVOLUME& v) {
  const std::uint64_t start = SourceSector(v.startSector, v.bytesPerSector, session.device.SectorSize());
  std::fprintf(stderr, "Error: the %s volume at sector %llu cannot be opened: its file system is not where its boot "
               "sector says\n", FileSystemName(v.fileSystemKind), static_cast<unsigned long long>(start));
}

// Recognises the found volume on the open source: at its start, or from its
// backup boot sector when that is what found it.
int OpenFound(const FOUNDVOLUME& v) {
  // When the volume was found at its start, 0 is passed as the alternate, so only the start sector
  // is tried.
  const std::uint64_t alternate = v.foundBy == VOLUMEFINDER::BackupBootSector ? v.bootSector : 0;
  if (RecogniseSessionVolume(v.startSector, v.bytesPerSector, alternate)) return EXIT_DONE;
  SayUnopenable(v);
  return EXIT_FAILED;
}

int OpenAtOffset(const std::string& source, std::uint64_t sector) {
  // A volume recognised at exactly the given sector is used silently. Only otherwise does
  // VolumeForOffset search, and the volume it picks is announced before it is opened.
  if (RecogniseSessionVolume(sector)) return EXIT_DONE;
  const SourceView device = session.device;
  const std::optional<FOUNDVOLUME> found = VolumeForOffset(device, sector, source);
  // Interruption is checked before the result is used, so a stopped search exits as stopped rather
  // than as "no volume".
  if (WasInterrupted()) return EXIT_STOPPED;
  if (found) {
    std::fprintf(stderr, "Using the %s\n", Described(*found).c_str());
    return OpenFound(*found);
  }
  SayNoVolume("sector " + std::to_string(sector) + " of " + source);
  std::fprintf(stderr, "retrova-cli volumes %s searches it for volumes and their backup boot sectors\n",
               TerminalSafe(source).c_str());
  return EXIT_FAILED;
}

int OpenPartition(const std::string& source, std::uint64_t index) {
  const std::optional<PARTITIONTABLE> table = ReadPartitionTable(session.device);
  if (!table) {
    std::fprintf(stderr, "Error: %s holds no partition table\n", TerminalSafe(source).c_str());
    return EXIT_FAILED;
  }
  // With four table entries, partition 5 is a usage error. Partition 4 passes this check but fails
  // below if no recognised volume carries that number.
  if (index > table->partitions.size()) {
    throw UsageError(source + " has " + std::to_string(table->partitions.size()) + " partitions, no partition " +
                     std::to_string(index));
  }
  for (const FOUNDVOLUME& v : TableVolumes(session.device, *table)) {
    if (v.partition == index) return OpenFound(v);
  }
  SayNoVolume("partition " + std::to_string(index) + " of " + source);
  return EXIT_FAILED;
}

// A disk without a volume at sector 0: its one recognised volume.
int OpenOnlyVolume(const std::string& source) {
  const std::optional<PARTITIONTABLE> table = ReadPartitionTable(session.device);
  const std::vector<FOUNDVOLUME> volumes = table ? TableVolumes(session.device, *table) : std::vector<FOUNDVOLUME>{};
  if (volumes.empty()) {
    SayNoVolume(source);
    std::fprintf(stderr, "retrova-cli volumes %s searches it for volumes whose partition entries are gone\n",
                 TerminalSafe(source).c_str());
    return EXIT_FAILED;
  }
  if (volumes.size() == 1) {
    std::fprintf(stderr, "Using the disk's one volume: %s\n", Described(volumes[0]).c_str());
    return OpenFound(volumes[0]);
  }
  // Several candidates are not guessed between: each is listed and the exit is EXIT_USAGE, so the
  // user can rerun with one named.
  std::fprintf(stderr, "%s holds %zu volumes; choose one with --partition N or --offset SECTOR:\n",
               TerminalSafe(source).c_str(), volumes.size());
  for (const FOUNDVOLUME& v : volumes) std::fprintf(stderr, "  %s\n", Described(v).c_str());
  return EXIT_USAGE;
}

// A source without a volume at sector 0, where the command takes one volume
// or, with --physical, the whole disk. A disk is told which to give, with its
// volumes (exit 2).
int RefuseDisk(const std::string& source) {
  const std::optional<PARTITIONTABLE> table = ReadPartitionTable(session.device);
  if (!table) {
    SayNoVolume(source);
    std::fprintf(stderr, "retrova-cli volumes %s searches it for lost volumes; --physical takes the whole source\n",
                 TerminalSafe(source).c_str());
    return EXIT_FAILED;
  }
  // A readable partition table is what marks the source as a disk here; without one, the message
  // above points to the volumes search or --physical instead.
  std::fprintf(stderr,
               "Error: %s is a disk; give --partition N or --offset SECTOR for one of its volumes, or --physical "
               "for the whole disk\n",
               TerminalSafe(source).c_str());
  for (const FOUNDVOLUME& v : TableVolumes(session.device, *table)) std::fprintf(stderr, "  %s\n", Described(v).c_str());
  return EXIT_USAGE;
}

}  // namespace

bool ChoosesVolume(const CommandLine& line) {
  const bool partition = line.Value("partition").has_value();
  const bool offset = line.Value("offset").has_value();
  if (partition && offset) throw UsageError("--partition and --offset exclude each other");
  // Comparing the optional value with "advanced" is false when --mode is absent.
  if ((partition || offset) && (line.Has("physical") || line.Value("mode") == "advanced")) {
    throw UsageError("--partition and --offset choose a volume; --physical and --mode advanced read the whole disk");
  }
  return partition || offset;
}

int OpenChosenVolume(const CommandLine& line, const std::string& source, DiskVolume disk) {
  // Called only for its checks, which throw UsageError on conflicting options before the device is
  // opened; its result is not needed.
  ChoosesVolume(line);
  std::optional<std::uint64_t> offset;
  // Both values are parsed before the device is opened, so a malformed number fails as a usage
  // error without touching the source.
  if (std::optional<std::string> value = line.Value("offset")) offset = ParseCount("offset", *value, 0);
  std::optional<std::uint64_t> partition;
  if (std::optional<std::string> value = line.Value("partition")) partition = ParseCount("partition", *value, 1);
  if (!OpenSessionDevice(RecordedSourcePath(source))) return EXIT_FAILED;
  if (offset) return OpenAtOffset(source, *offset);
  // Sector 0 is tried whenever no offset is given, including with --partition. In that case
  // OpenPartition's own recognition follows, and the sector-0 result decides nothing.
  const bool atStart = RecogniseSessionVolume(0) != 0;
  if (partition) return OpenPartition(source, *partition);
  // A volume at sector 0 is used whatever the DiskVolume setting says.
  if (atStart) return EXIT_DONE;
  if (disk == DiskVolume::TakeOnly) return OpenOnlyVolume(source);
  return RefuseDisk(source);
}

std::string RecordedSourcePath(const std::string& source) {
  // A saved scan records where the source is, so it reopens from any folder:
  // the path as the system resolves it, links and ".." in the order given.
  return platform::ResolvedPath(source);
}

void SayNoVolume(const std::string& where) {
  // The message names every file system that can be recognised, via FileSystemNamesText.
  std::fprintf(stderr, "Error: %s holds no %s volume\n", TerminalSafe(where).c_str(), FileSystemNamesText().c_str());
}

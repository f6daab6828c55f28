#pragma once
// exFAT volumes for tests: made by mkfs.exfat on a loop device (so the
// sector size can be 512 or 4096 bytes), filled through exfat-fuse, and
// entry sets built byte by byte for the damage no writer leaves.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/exfat/exfat_boot.h"
#include "engine/exfat/exfat_upcase.h"
#include "engine/exfat/exfat_volume.h"
#include "platform/source_device.h"

// An exFAT volume opened as the engine opens one (through the file-system
// table), with a reader over it; both null when it did not open as exFAT.
struct OpenedExfat {
  std::unique_ptr<Volume> volume;
  std::unique_ptr<EXFATVOLUME> reader;
};
OpenedExfat OpenExfat(std::unique_ptr<platform::SourceDevice> device);
OpenedExfat OpenExfatImage(const std::filesystem::path& image);

// Why the real-volume tests cannot run here (tools, root, FUSE), or "".
std::string ExfatToolsMissing();

// An image attached to a loop device with the given sector size and, while
// mounted, its exfat-fuse mount. Everything is undone by the destructor.
class ExfatMount {
 public:
  // Makes a fresh sparse image of imageBytes and formats it with the cluster
  // size clusterSize ("4K", "32K", ...) and label.
  static void Format(const std::filesystem::path& image, std::uint64_t imageBytes, std::uint32_t sectorBytes,
                     const std::string& clusterSize, const std::string& label = "");
  ExfatMount(const std::filesystem::path& image, std::uint32_t sectorBytes, const std::filesystem::path& mountPoint);
  ~ExfatMount();
  ExfatMount(const ExfatMount&) = delete;
  ExfatMount& operator=(const ExfatMount&) = delete;
  const std::filesystem::path& path() const { return mountPoint_; }
  // Unmounts (writing everything back) and detaches; the destructor then does nothing.
  void Close();

 private:
  std::string loop_;
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

using ExfatEntry = std::array<std::uint8_t, 32>;

// What one File entry set to be built holds.
struct ExfatSetPlan {
  std::u16string name;
  std::uint16_t attributes = 0x20;
  std::uint32_t firstCluster = 0;
  std::uint64_t dataLength = 0;
  std::uint64_t validDataLength = 0;
  bool noFatChain = true;
  bool deleted = false;
  std::uint32_t created = 0x5A8C6B2F;  // 2025-04-12 13:25:30
};

// The SetChecksum and the NameHash as the format defines them, computed here
// apart from the engine, so that the sets the tests build are sealed with
// values the code under test did not compute. The checksum runs over the
// set's bytes but its own two, each entry type with its in-use bit set; the
// hash over the up-cased name's UTF-16 units, low byte first. Names are
// up-cased a-z only, as the engine does without the volume's table (the tests
// name their files in ASCII).
std::uint16_t DefinedSetChecksum(const std::vector<std::uint8_t>& set);
std::uint16_t DefinedNameHash(std::u16string_view name);

// The entries of a set as a writer leaves them: File, Stream Extension and
// File Names, with SetChecksum and NameHash set, then the in-use bit cleared
// when deleted.
std::vector<ExfatEntry> BuildExfatSet(const ExfatSetPlan& plan);
// Recomputes the SetChecksum of the set that starts at entries[0].
void ResealExfatSet(std::vector<ExfatEntry>& entries);
std::vector<std::uint8_t> JoinEntries(const std::vector<ExfatEntry>& entries);

// A fresh 32 MiB volume from mkfs.exfat (512-byte sectors, 4 KiB clusters)
// held in memory, into which a test writes what no writer leaves: sets,
// directory clusters, FAT entries and bitmap bits of its own.
class ExfatBuiltVolume {
 public:
  // Empty when mkfs.exfat is missing.
  ExfatBuiltVolume();
  bool Made() const { return !image_.empty(); }
  const EXFATGEOMETRY& Geometry() const { return g_; }
  std::vector<std::uint8_t>& Image() { return image_; }
  // A cluster well after those mkfs used, free in the bitmap.
  std::uint32_t FreeCluster(std::uint32_t n) const { return g_.rootCluster + 10 + n; }

  void AddToRoot(const ExfatSetPlan& plan);
  // Writes the sets from the cluster's start; full fills the rest with
  // unused entries, so the directory goes on into the next cluster.
  void FillCluster(std::uint32_t cluster, const std::vector<ExfatSetPlan>& plans, bool full = false);
  void FillBytes(std::uint32_t cluster, std::uint8_t value);
  void SetFat(std::uint32_t cluster, std::uint32_t value);
  void SetInUse(std::uint32_t cluster, bool inUse);

  ExfatSetPlan Folder(const std::u16string& name, std::uint32_t cluster, bool deleted = false,
                      bool noFatChain = true) const;
  static ExfatSetPlan DeletedFile(const std::u16string& name, std::uint32_t cluster, std::uint64_t size = 100);

 private:
  void PutEntries(std::uint64_t offset, const std::vector<ExfatEntry>& entries);

  std::vector<std::uint8_t> image_;
  EXFATGEOMETRY g_;
  std::uint64_t bitmapOffset_ = 0;
  std::size_t rootEntries_ = 0;
};

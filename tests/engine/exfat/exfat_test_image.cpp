/*
 * Builds and opens exFAT images for the tests in two ways. Real volumes come from mkfs.exfat on a
 * loop device of a chosen sector size, and ExfatMount attaches and mounts one through exfat-fuse
 * until Close or its destructor undoes both. Hand-made entry sets come from BuildExfatSet, sealed
 * by a checksum and name hash the tests compute themselves, so the engine's results can be checked
 * against them. ExfatBuiltVolume starts from one mkfs image made once per run, finds where its
 * root entries end and where its bitmap lies, then writes sets, FAT entries and bitmap bits
 * straight into its bytes. OpenExfat turns any of these images into a volume and an exFAT reader.
 */
#include "tests/engine/exfat/exfat_test_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "engine/exfat/exfat_entries.h"
#include "engine/exfat/exfat_layout.h"
#include "engine/exfat/exfat_volume.h"
#include "engine/filesystems/volume_opening.h"
#include "platform/memory_source.h"
#include "tests/support/temp_dir.h"
#include "engine/volume/byte_reader.h"
#include "tests/support/tools.h"

// Yields both a volume and a reader, or neither: a device that opens as some other kind of volume
// has its volume dropped. The reader is built over the volume and its exFAT state, so it is usable
// only while opened.volume is.
OpenedExfat OpenExfat(std::unique_ptr<platform::SourceDevice> device) {
  OpenedExfat opened;
  if (device == nullptr) return opened;
  opened.volume = OpenVolumeAt(SourceView(std::shared_ptr<platform::SourceDevice>(std::move(device))), 0);
  const EXFATSTATE* state = opened.volume != nullptr ? ExfatState(*opened.volume) : nullptr;
  if (state == nullptr) {
    opened.volume.reset();
    return opened;
  }
  opened.reader = std::make_unique<EXFATVOLUME>(*opened.volume, *state);
  return opened;
}

OpenedExfat OpenExfatImage(const std::filesystem::path& image) {
  return OpenExfat(platform::OpenSourceDevice(image.string()).device);
}

// Reports the first reason the real-volume tests cannot run, and callers skip on any non-empty
// result. Root is needed for loop devices, and /dev/fuse for exfat-fuse.
std::string ExfatToolsMissing() {
  for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup", "fls", "icat", "dump.exfat"}) {
    if (!HaveTool(tool)) return std::string(tool) + " is not installed (packages exfatprogs, exfat-fuse, sleuthkit)";
  }
  if (::geteuid() != 0) return "needs root for loop devices";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "needs /dev/fuse";
  return "";
}

namespace {

// Attaches the image to a free loop device with a logical sector size of sectorBytes and returns
// the path losetup prints, minus trailing whitespace. On failure the test is marked failed and an
// empty path is returned.
std::string Attach(const std::filesystem::path& image, std::uint32_t sectorBytes) {
  ToolResult attached =
      RunTool({"losetup", "--sector-size", std::to_string(sectorBytes), "-f", "--show", image.string()});
  EXPECT_EQ(attached.status, 0) << attached.output;
  std::string loop = attached.output;
  while (!loop.empty() && (loop.back() == '\n' || loop.back() == ' ')) loop.pop_back();
  return attached.status == 0 ? loop : "";
}

}  // namespace

// Formats through a loop device so that mkfs.exfat sees sectors of sectorBytes, then detaches it
// so the image can be opened or mounted again. A failed attach leaves only a blank sparse image.
void ExfatMount::Format(const std::filesystem::path& image, std::uint64_t imageBytes, std::uint32_t sectorBytes,
                        const std::string& clusterSize, const std::string& label) {
  MakeSparseFile(image, imageBytes);
  const std::string loop = Attach(image, sectorBytes);
  if (loop.empty()) return;
  std::vector<std::string> mkfs{"mkfs.exfat", "-c", clusterSize};
  if (!label.empty()) mkfs.insert(mkfs.end(), {"-L", label});
  mkfs.push_back(loop);
  MustRun(mkfs);
  MustRun({"losetup", "-d", loop});
}

// The mount point is created even when attaching fails; mounted_ records whether exfat-fuse
// succeeded, so Close unmounts only in that case.
ExfatMount::ExfatMount(const std::filesystem::path& image, std::uint32_t sectorBytes,
                       const std::filesystem::path& mountPoint)
    : loop_(Attach(image, sectorBytes)), mountPoint_(mountPoint) {
  std::filesystem::create_directories(mountPoint_);
  if (loop_.empty()) return;
  mounted_ = RunTool({"mount.exfat-fuse", loop_, mountPoint_.string()}).status == 0;
  EXPECT_TRUE(mounted_) << "exfat-fuse could not mount " << loop_;
}

// Unmounts before detaching, since the loop device is busy while mounted. Clearing both records
// makes a second Close, such as the destructor's after an explicit one, do nothing.
void ExfatMount::Close() {
  if (mounted_) MustRun({"umount", mountPoint_.string()});
  mounted_ = false;
  if (!loop_.empty()) MustRun({"losetup", "-d", loop_});
  loop_.clear();
}

ExfatMount::~ExfatMount() { Close(); }

namespace {

// One step of the exFAT rotating sum: the 16-bit sum is rotated right by one bit, then the byte is
// added, wrapping at 16 bits. For example, a sum of 0x0001 with byte 0x02 gives 0x8000 + 0 + 2 =
// 0x8002.
std::uint16_t RotateAdd(std::uint16_t sum, std::uint8_t byte) {
  return static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
}

}  // namespace

// Sums every byte of the set except bytes 2 and 3, which hold the checksum itself. The type byte
// opening each 32-byte entry is summed with its in-use bit 0x80 set, so a deleted set gives the
// same checksum it had while live.
std::uint16_t DefinedSetChecksum(const std::vector<std::uint8_t>& set) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (i == 2 || i == 3) continue;
    sum = RotateAdd(sum, i % 32 == 0 ? static_cast<std::uint8_t>(set[i] | 0x80) : set[i]);
  }
  return sum;
}

// Feeds each UTF-16 unit into the sum low byte first, then high byte. Only a to z are capitalized;
// any other unit, accented or not, goes in unchanged.
std::uint16_t DefinedNameHash(std::u16string_view name) {
  std::uint16_t hash = 0;
  for (char16_t unit : name) {
    const char16_t capital = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    hash = RotateAdd(RotateAdd(hash, static_cast<std::uint8_t>(capital & 0xFF)), static_cast<std::uint8_t>(capital >> 8));
  }
  return hash;
}

std::vector<ExfatEntry> BuildExfatSet(const ExfatSetPlan& plan) {
  // Name entries, rounded up: at 15 characters an entry, a 28-character name needs (28 + 14) / 15
  // = 2.
  const std::size_t nameEntries = (plan.name.size() + EXFAT_NAME_ENTRY_CHARACTERS - 1) / EXFAT_NAME_ENTRY_CHARACTERS;
  std::vector<ExfatEntry> set(2 + nameEntries, ExfatEntry{});
  ExfatEntry& file = set[0];
  file[0] = EXFAT_FILE;
  // The secondary count covers the stream entry and every name entry.
  file[1] = static_cast<std::uint8_t>(1 + nameEntries);
  WriteLe<std::uint16_t>(file, offsetof(EXFATFILEENTRY, fileAttributes), plan.attributes);
  for (std::size_t at : {offsetof(EXFATFILEENTRY, createTimestamp), offsetof(EXFATFILEENTRY, lastModifiedTimestamp),
                         offsetof(EXFATFILEENTRY, lastAccessedTimestamp)}) {
    WriteLe<std::uint32_t>(file, at, plan.created);
  }
  ExfatEntry& stream = set[1];
  stream[0] = EXFAT_STREAM_EXTENSION;
  stream[1] = static_cast<std::uint8_t>(EXFAT_FLAG_ALLOCATION_POSSIBLE | (plan.noFatChain ? EXFAT_FLAG_NO_FAT_CHAIN : 0));
  stream[3] = static_cast<std::uint8_t>(plan.name.size());
  WriteLe<std::uint16_t>(stream, offsetof(EXFATSTREAMENTRY, nameHash), DefinedNameHash(plan.name));
  WriteLe<std::uint64_t>(stream, offsetof(EXFATSTREAMENTRY, validDataLength), plan.validDataLength);
  WriteLe<std::uint32_t>(stream, offsetof(EXFATSTREAMENTRY, firstCluster), plan.firstCluster);
  WriteLe<std::uint64_t>(stream, offsetof(EXFATSTREAMENTRY, dataLength), plan.dataLength);
  for (std::size_t i = 0; i < nameEntries; ++i) {
    ExfatEntry& name = set[2 + i];
    name[0] = EXFAT_FILE_NAME;
    for (std::size_t c = 0; c < EXFAT_NAME_ENTRY_CHARACTERS; ++c) {
      const std::size_t at = i * EXFAT_NAME_ENTRY_CHARACTERS + c;
      // Past the name's end, the last name entry is left zero.
      if (at < plan.name.size()) WriteLe<std::uint16_t>(name, 2 + 2 * c, plan.name[at]);
    }
  }
  // Sealed before the deletion below: the checksum counts type bytes as in use, so clearing the
  // bits afterwards leaves it matching.
  ResealExfatSet(set);
  if (plan.deleted) {
    for (ExfatEntry& entry : set) entry[0] &= static_cast<std::uint8_t>(~EXFAT_IN_USE);
  }
  return set;
}

// Recomputes the checksum over as many entries as the file entry's secondary count claims, capped
// at the entries present. A count raised to 7 on a four-entry set still sums four entries, and a
// count lowered to 1 sums two; entries must not be empty.
void ResealExfatSet(std::vector<ExfatEntry>& entries) {
  std::vector<std::uint8_t> joined = JoinEntries(entries);
  joined.resize(std::min(joined.size(), (std::size_t{entries[0][1]} + 1) * sizeof(ExfatEntry)));
  WriteLe<std::uint16_t>(entries[0], offsetof(EXFATFILEENTRY, setChecksum), DefinedSetChecksum(joined));
}

// Places the entries end to end in their order, as they sit in a directory.
std::vector<std::uint8_t> JoinEntries(const std::vector<ExfatEntry>& entries) {
  std::vector<std::uint8_t> bytes;
  for (const ExfatEntry& entry : entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

namespace {

// The volume as mkfs.exfat made it, made once per test run.
const std::vector<std::uint8_t>& FreshVolume() {
  // Made on first use and kept for the whole process; it stays empty when mkfs.exfat is missing,
  // and so does every ExfatBuiltVolume's image.
  static const std::vector<std::uint8_t> made = [] {
    if (!HaveTool("mkfs.exfat")) return std::vector<std::uint8_t>{};
    TempDir dir;
    MakeSparseFile(dir / "v.img", 32ULL << 20);
    MustRun({"mkfs.exfat", "-c", "4K", (dir / "v.img").string()});
    return ReadWholeFile(dir / "v.img");
  }();
  return made;
}

}  // namespace

// An image that does not open as exFAT is emptied too, so any image left non-empty opened, with g_
// holding its geometry.
ExfatBuiltVolume::ExfatBuiltVolume() : image_(FreshVolume()) {
  if (image_.empty()) return;
  const OpenedExfat opened = OpenExfat(std::make_unique<platform::MemorySource>(image_));
  EXPECT_NE(opened.reader, nullptr);
  if (opened.reader == nullptr) {
    image_.clear();
    return;
  }
  g_ = opened.reader->Geometry();
  // The root's own entries (label, bitmap, up-case table) come first; mkfs
  // puts the bitmap in the heap's first cluster.
  const std::uint64_t root = g_.ClusterOffset(g_.rootCluster);
  while (image_[root + rootEntries_ * EXFAT_ENTRY_BYTES] != 0) ++rootEntries_;
  // The allocation bitmap's first cluster is the 32-bit field at byte 20 of its entry, and that
  // cluster's offset is where SetInUse writes.
  for (std::size_t i = 0; i < rootEntries_; ++i) {
    const std::uint64_t at = root + i * EXFAT_ENTRY_BYTES;
    if (image_[at] == EXFAT_ALLOCATION_BITMAP) bitmapOffset_ = g_.ClusterOffset(Le32(image_, at + 20));
  }
  EXPECT_NE(bitmapOffset_, 0u);
}

// Copies the entries to a byte offset in the image; the caller must keep them within the image.
void ExfatBuiltVolume::PutEntries(std::uint64_t offset, const std::vector<ExfatEntry>& entries) {
  const std::vector<std::uint8_t> bytes = JoinEntries(entries);
  std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Appends after the last root entry counted, so each set lands where the zero end marker was, and
// the count moves past it for the next call.
void ExfatBuiltVolume::AddToRoot(const ExfatSetPlan& plan) {
  const std::vector<ExfatEntry> set = BuildExfatSet(plan);
  PutEntries(g_.ClusterOffset(g_.rootCluster) + rootEntries_ * EXFAT_ENTRY_BYTES, set);
  rootEntries_ += set.size();
}

// Writes the sets back to back from the cluster's start. With full, every slot left gets a
// deleted-name type byte, so no zero end marker remains and the directory does not end inside this
// cluster.
void ExfatBuiltVolume::FillCluster(std::uint32_t cluster, const std::vector<ExfatSetPlan>& plans, bool full) {
  std::uint64_t offset = g_.ClusterOffset(cluster);
  for (const ExfatSetPlan& plan : plans) {
    const std::vector<ExfatEntry> set = BuildExfatSet(plan);
    PutEntries(offset, set);
    offset += set.size() * EXFAT_ENTRY_BYTES;
  }
  for (; full && offset < g_.ClusterOffset(cluster) + g_.ClusterBytes(); offset += EXFAT_ENTRY_BYTES) {
    image_[offset] = EXFAT_DELETED_FILE_NAME;
  }
}

void ExfatBuiltVolume::FillBytes(std::uint32_t cluster, std::uint8_t value) {
  const auto start = image_.begin() + static_cast<std::ptrdiff_t>(g_.ClusterOffset(cluster));
  std::fill(start, start + g_.ClusterBytes(), value);
}

// FAT entries are 4 bytes each, indexed by cluster number from the start of the active FAT.
void ExfatBuiltVolume::SetFat(std::uint32_t cluster, std::uint32_t value) {
  WriteLe<std::uint32_t>(image_, g_.ActiveFatOffset() + 4ULL * cluster, value);
}

// Bit 0 of the bitmap's first byte stands for EXFAT_FIRST_CLUSTER, and bits run upward within each
// byte: cluster EXFAT_FIRST_CLUSTER + 9 is byte 1, bit 1.
void ExfatBuiltVolume::SetInUse(std::uint32_t cluster, bool inUse) {
  const std::uint32_t bit = cluster - EXFAT_FIRST_CLUSTER;
  std::uint8_t& byte = image_[bitmapOffset_ + bit / 8];
  byte = static_cast<std::uint8_t>(inUse ? byte | (1u << (bit % 8)) : byte & ~(1u << (bit % 8)));
}

// A directory set exactly one cluster long, for both its size and its valid size.
ExfatSetPlan ExfatBuiltVolume::Folder(const std::u16string& name, std::uint32_t cluster, bool deleted,
                                      bool noFatChain) const {
  return {.name = name, .attributes = EXFAT_ATTR_DIRECTORY, .firstCluster = cluster, .dataLength = g_.ClusterBytes(),
          .validDataLength = g_.ClusterBytes(), .noFatChain = noFatChain, .deleted = deleted};
}

// A deleted file whose valid length equals its size.
ExfatSetPlan ExfatBuiltVolume::DeletedFile(const std::u16string& name, std::uint32_t cluster, std::uint64_t size) {
  return {.name = name, .firstCluster = cluster, .dataLength = size, .validDataLength = size, .deleted = true};
}

/*
 * Builds FAT12, FAT16 and FAT32 images byte by byte in a growing vector and opens them for scan
 * tests. FatTestVolume starts from a boot-sector builder's sector and reads its geometry back from
 * it. It places FAT entries, the root area and clusters at offsets computed from that geometry.
 * ShortEntry, LongNameEntries and DirectoryBytes make the 32-byte directory entries that a test
 * writes with WriteRoot or WriteCluster. Mount comes last: it resets the engine and opens the
 * image as it stands, and NodesByPath then flattens the scanned tree for lookups by path.
 */
#include "tests/engine/scan/fat_test_volume.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/filesystems/volume_opening.h"
#include "engine/volume/boot_sector.h"
#include "engine/volume/volume.h"
#include "engine/volume/byte_reader.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"
#include "platform/memory_source.h"
#include "tests/support/boot_builder.h"

namespace {

// FAT's long-name checksum over the 11 short-name bytes: the 8-bit sum is rotated right by one
// bit, then the next byte is added, wrapping at 8 bits.
std::uint8_t ShortNameChecksum(const EntryBytes& shortEntry) {
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + shortEntry[i]);
  return sum;
}

// Byte offsets of the 13 UTF-16 characters in a long-name entry: five from offset 1, six from 14
// and two from 28. The gaps hold the sequence, attribute, type, checksum and cluster fields.
constexpr std::size_t kLongOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

}  // namespace

EntryBytes ShortEntry(const std::string& name11, std::uint8_t attributes, std::uint32_t cluster, std::uint32_t size,
                      std::uint8_t caseFlags) {
  EntryBytes e{};
  // Names shorter than 11 bytes are padded with spaces, and longer ones are cut at 11.
  std::fill(e.begin(), e.begin() + 11, ' ');
  std::memcpy(e.data(), name11.data(), std::min<std::size_t>(name11.size(), 11));
  e[11] = attributes;
  e[12] = caseFlags;
  WriteLe<std::uint16_t>(e, 0x10, 0x5A8E);  // 2025-04-14
  WriteLe<std::uint16_t>(e, 0x12, 0x5A8E);
  // The first cluster is split, high 16 bits at 0x14 and low 16 bits at 0x1A, so cluster 0x12345
  // stores 0x0001 and 0x2345.
  WriteLe<std::uint16_t>(e, 0x14, static_cast<std::uint16_t>(cluster >> 16));
  WriteLe<std::uint16_t>(e, 0x1A, static_cast<std::uint16_t>(cluster));
  WriteLe<std::uint32_t>(e, 0x1C, size);
  return e;
}

std::vector<EntryBytes> LongNameEntries(const std::u16string& name) {
  // Rounds up to whole 13-character pieces: 20 characters need 2, 13 need 1, and an empty name
  // gives no entries.
  const std::size_t pieces = (name.size() + 12) / 13;
  std::vector<EntryBytes> entries;
  // The checksum is always that of the short name LONGNA~1 with a blank extension, so these
  // entries match only a short entry written with that name.
  const std::uint8_t checksum = ShortNameChecksum(ShortEntry("LONGNA~1   ", 0x20, 0));
  // Counts down so the last piece comes first, as on disk. That piece's sequence byte carries
  // 0x40, so a two-piece name gives 0x42 and then 0x01.
  for (std::size_t piece = pieces; piece-- > 0;) {
    EntryBytes e{};
    e[0] = static_cast<std::uint8_t>((piece + 1) | (piece + 1 == pieces ? 0x40 : 0));
    e[11] = 0x0F;
    e[13] = checksum;
    for (std::size_t i = 0; i < 13; ++i) {
      const std::size_t at = piece * 13 + i;
      // After the name comes one 0x0000 terminator, then 0xFFFF padding. For 20 characters, the
      // first entry holds characters 13-19, a 0x0000 and five 0xFFFF. A name that fills its last
      // piece exactly gets no terminator.
      char16_t c = at < name.size() ? name[at] : (at == name.size() ? 0x0000 : 0xFFFF);
      WriteLe<std::uint16_t>(e, kLongOffsets[i], c);
    }
    entries.push_back(e);
  }
  return entries;
}

DirectoryBytes& DirectoryBytes::Add(const EntryBytes& entry) {
  // An entry past the buffer's end is dropped, but the position still advances, so only a later At
  // can bring writes back in range.
  if (position_ + 32 <= bytes_.size()) std::memcpy(bytes_.data() + position_, entry.data(), 32);
  position_ += 32;
  return *this;
}

DirectoryBytes& DirectoryBytes::Add(const std::vector<EntryBytes>& entries) {
  for (const EntryBytes& e : entries) Add(e);
  return *this;
}

DirectoryBytes& DirectoryBytes::Dots(std::uint32_t self, std::uint32_t parent) {
  return Add(ShortEntry(".", 0x10, self)).Add(ShortEntry("..", 0x10, parent));
}

DirectoryBytes& DirectoryBytes::At(std::size_t index) {
  // Only moves the position; the next Add overwrites the entry at that index.
  position_ = index * 32;
  return *this;
}

FatTestVolume::FatTestVolume(FileSystemKind kind, std::uint16_t bytesPerSector, std::uint32_t sectorsPerFat)
    : kind_(kind) {
  // The overrides are written into the boot sector first, and the fields below are read back from
  // it. This keeps ClusterSector and SetFatEntry in step with what the engine recognises.
  SectorBytes boot = kind == FS_FAT12 ? Fat12BootSector() : kind == FS_FAT16 ? Fat16BootSector() : Fat32BootSector();
  Put<std::uint16_t>(boot, 0x0B, bytesPerSector);
  // FAT12 and FAT16 keep sectors per FAT as 16 bits at 0x16; FAT32 keeps it as 32 bits at 0x24.
  if (sectorsPerFat != 0 && kind != FS_FAT32) Put<std::uint16_t>(boot, 0x16, static_cast<std::uint16_t>(sectorsPerFat));
  if (sectorsPerFat != 0 && kind == FS_FAT32) Put<std::uint32_t>(boot, 0x24, sectorsPerFat);
  bytesPerSector_ = bytesPerSector;
  sectorsPerCluster_ = boot[0x0D];
  reservedSectors_ = Le16(boot, 0x0E);
  sectorsPerFat_ = kind != FS_FAT32 ? Le16(boot, 0x16) : Le32(boot, 0x24);
  rootEntries_ = Le16(boot, 0x11);
  image_.assign(boot.begin(), boot.end());
  // SetFatEntry uses the geometry fields set above, so these calls must come after them. On FAT32,
  // cluster 2 holds the root and is ended as a one-cluster chain.
  SetFatEntry(0, 0xFFFFFFF8);
  SetFatEntry(1, 0xFFFFFFFF);
  if (kind == FS_FAT32) SetFatEntry(2, 0x0FFFFFFF);
}

std::uint32_t FatTestVolume::RootBytes() const { return kind_ != FS_FAT32 ? rootEntries_ * 32 : ClusterBytes(); }

std::uint64_t FatTestVolume::ClusterSector(std::uint32_t cluster) const {
  // Two FATs follow the reserved sectors. On FAT12 and FAT16, the root area comes next, rounded up
  // to whole sectors. For example, with 1 reserved sector, 9 sectors per FAT, 224 root entries,
  // 512-byte sectors and 1 sector per cluster, cluster 5 starts at sector 1 + 18 + 14 + 3 = 36.
  std::uint64_t first = reservedSectors_ + 2ULL * sectorsPerFat_;
  if (kind_ != FS_FAT32) first += (rootEntries_ * 32 + bytesPerSector_ - 1) / bytesPerSector_;
  return first + static_cast<std::uint64_t>(cluster - 2) * sectorsPerCluster_;
}

void FatTestVolume::SetFatEntry(std::uint32_t cluster, std::uint32_t value) {
  // Only the first FAT is written; the second copy keeps whatever the image holds there.
  const std::uint64_t fatStart = static_cast<std::uint64_t>(reservedSectors_) * bytesPerSector_;
  if (kind_ == FS_FAT12) {
    // Two entries share three bytes: keep the neighbour's half of the shared byte.
    const std::uint64_t at = fatStart + cluster + cluster / 2;
    if (image_.size() < at + 2) image_.resize(at + 2, 0);
    const std::uint16_t word = static_cast<std::uint16_t>(image_[at] | (image_[at + 1] << 8));
    const std::uint16_t v = static_cast<std::uint16_t>(value & 0xFFF);
    const std::uint16_t packed = cluster % 2 == 0 ? (word & 0xF000) | v : (word & 0x000F) | (v << 4);
    image_[at] = static_cast<std::uint8_t>(packed);
    image_[at + 1] = static_cast<std::uint8_t>(packed >> 8);
  } else if (kind_ == FS_FAT16) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    WriteAt(fatStart + 2ULL * cluster, bytes);
  } else {
    // FAT32 stores all 32 bits of value as given.
    std::vector<std::uint8_t> bytes(4);
    WriteLe<std::uint32_t>(bytes, 0, value);
    WriteAt(fatStart + 4ULL * cluster, bytes);
  }
}

void FatTestVolume::Chain(const std::vector<std::uint32_t>& clusters) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    // Picks the end-of-chain mark by kind. An empty list writes nothing, and a single cluster gets
    // just the end mark.
    const std::uint32_t end = kind_ == FS_FAT12 ? 0xFFF : kind_ == FS_FAT16 ? 0xFFFF : 0x0FFFFFFF;
    SetFatEntry(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : end);
  }
}

void FatTestVolume::WriteCluster(std::uint32_t cluster, const std::vector<std::uint8_t>& bytes) {
  WriteAt(ClusterSector(cluster) * bytesPerSector_, bytes);
}

void FatTestVolume::WriteRoot(const std::vector<std::uint8_t>& bytes) {
  if (kind_ == FS_FAT32) {
    WriteCluster(2, bytes);
    return;
  }
  // The fixed root area begins right after the two FATs.
  const std::uint64_t rootSector = reservedSectors_ + 2ULL * sectorsPerFat_;
  WriteAt(rootSector * bytesPerSector_, bytes);
}

void FatTestVolume::WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  // Writing past the end grows the image with zeros, so gaps between written regions read as
  // zeros.
  if (image_.size() < offset + bytes.size()) image_.resize(offset + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void FatTestVolume::Mount() {
  ResetEngine();
  // The volume is as large as its boot sector says; what the test did not
  // write reads as zeros.
  std::uint64_t size = image_.size();
  // Without 512 bytes or a recognisable boot sector, the image's own length is taken as the volume
  // size.
  if (image_.size() >= 512) {
    if (std::optional<VOLUMEGEOMETRY> geometry = RecogniseBootSector(std::span(image_).first(512), 0)) {
      size = geometry->EndSector() * geometry->bytesPerSector;
    }
  }
  session.device = SourceView(std::make_shared<platform::MemorySource>(image_, bytesPerSector_, size));
  // Needs session.device set just above; the volume is opened from offset 0 of it.
  session.volume = OpenVolumeAt(session.device, 0);
}

std::map<std::string, const NODE*> NodesByPath(const NODE* root) {
  std::map<std::string, const NODE*> nodes;
  // An explicit stack of (node, path) pairs; the root itself gets no entry, only its descendants
  // do.
  std::vector<std::pair<const NODE*, std::string>> pending;
  for (const NODE* c = root->child; c != nullptr; c = c->next) pending.emplace_back(c, Utf16ToUtf8(c->name));
  while (!pending.empty()) {
    auto [node, path] = pending.back();
    pending.pop_back();
    // emplace keeps the first path inserted. Of two same-named siblings, the later one in the
    // child list is popped first and wins.
    nodes.emplace(path, node);
    for (const NODE* c = node->child; c != nullptr; c = c->next) pending.emplace_back(c, path + "/" + Utf16ToUtf8(c->name));
  }
  return nodes;
}

/*
 * Serializes NTFS file records and whole volume images byte by byte for the scan tests. Each
 * attribute method builds a header with Attribute and completes it, through FinishResident for
 * resident values or inline for non-resident ones. It then hands the result to Raw, which stamps
 * the next attribute id and keeps attributes in the order they were added. Build lays the
 * attributes out from the first-attribute offset, writes the end marker and sizes, and applies the
 * update sequence last. VolumeBuilder::Build copies such records into a zeroed image behind a boot
 * sector.
 */
#include "tests/engine/scan/record_builder.h"

#include "engine/volume/byte_reader.h"
#include "tests/support/boot_builder.h"

namespace {

// Little-endian stores of 16, 32 and 64 bits at byte offset o of b.
void Put16(Bytes& b, std::size_t o, std::uint16_t v) { WriteLe<std::uint16_t>(b, o, v); }
void Put32(Bytes& b, std::size_t o, std::uint32_t v) { WriteLe<std::uint32_t>(b, o, v); }
void Put64(Bytes& b, std::size_t o, std::uint64_t v) { WriteLe<std::uint64_t>(b, o, v); }

// Rounds up to a multiple of 8, as attributes and the first-attribute offset are padded: 0x36
// becomes 0x38, and 0x38 stays.
std::size_t Align8(std::size_t n) { return (n + 7) / 8 * 8; }

// Appends UTF-16 code units low byte first, two bytes per unit, with no terminator.
void AppendName(Bytes& b, const std::u16string& name) {
  for (char16_t c : name) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

}  // namespace

// Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, so days is 0. Adding
// the 134774 days from 1601 and multiplying by the 100 ns ticks in a day gives the result.
std::uint64_t FileTimeOf(int year, unsigned month, unsigned day) {
  // Days since 1970 (civil-to-days), then shifted to 1601.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
  return static_cast<std::uint64_t>(days + 134774) * 864000000000ULL;
}

// Build fixes up recordBytes / sectorBytes sectors, so the defaults of 1024 and 512 give two.
RecordBuilder::RecordBuilder(std::size_t recordBytes, std::size_t sectorBytes)
    : recordBytes_(recordBytes), sectorBytes_(sectorBytes) {}

RecordBuilder& RecordBuilder::Flags(std::uint16_t flags) {
  flags_ = flags;
  return *this;
}

// The default base reference of 0 leaves the record a base record; the tests pass Reference(n) to
// make an extension of record n.
RecordBuilder& RecordBuilder::Base(std::uint64_t baseReference) {
  base_ = baseReference;
  return *this;
}

RecordBuilder& RecordBuilder::Sequence(std::uint16_t sequence) {
  sequence_ = sequence;
  return *this;
}

// Zeroed header of headerBytes holding the type, the non-resident flag, the name length in units
// and a name offset equal to headerBytes. The name follows the header and the whole is padded to
// 8, while the length and id are left to the caller and Raw.
Bytes RecordBuilder::Attribute(std::uint32_t type, bool nonResident, const std::u16string& name,
                               std::size_t headerBytes) {
  Bytes a(headerBytes, 0);
  Put32(a, 0, type);
  a[8] = nonResident ? 1 : 0;
  a[9] = static_cast<std::uint8_t>(name.size());
  Put16(a, 0x0A, static_cast<std::uint16_t>(headerBytes));
  AppendName(a, name);
  a.resize(Align8(a.size()), 0);
  return a;
}

// Resident attribute with its value after the header (and name).
static Bytes FinishResident(Bytes a, const Bytes& value) {
  // The value offset is the padded header-plus-name size, so a nameless 0x18 header puts the value
  // at 0x18. The length at 4 is written after padding, so it covers the padding.
  Put32(a, 0x10, static_cast<std::uint32_t>(value.size()));
  Put16(a, 0x14, static_cast<std::uint16_t>(a.size()));
  a.insert(a.end(), value.begin(), value.end());
  a.resize(Align8(a.size()), 0);
  Put32(a, 4, static_cast<std::uint32_t>(a.size()));
  return a;
}

// Only the creation time at 0x00 and the access time at 0x18 of the 0x48-byte value are filled;
// the rest stays zero.
RecordBuilder& RecordBuilder::StandardInformation(std::uint64_t created, std::uint64_t accessed) {
  Bytes value(0x48, 0);
  Put64(value, 0x00, created);
  Put64(value, 0x18, accessed);
  return Raw(FinishResident(Attribute(0x10, false, u"", 0x18), value));
}

// The value is the 0x42-byte fixed part (parent reference at 0, name length at 0x40, namespace at
// 0x41) followed by the name, so a 9-unit name gives a 0x54-byte value.
RecordBuilder& RecordBuilder::FileName(std::uint64_t parent, const std::u16string& name, std::uint8_t nameSpace) {
  Bytes value(0x42, 0);
  Put64(value, 0, parent);
  value[0x40] = static_cast<std::uint8_t>(name.size());
  value[0x41] = nameSpace;
  AppendName(value, name);
  return Raw(FinishResident(Attribute(0x30, false, u"", 0x18), value));
}

RecordBuilder& RecordBuilder::ResidentData(const Bytes& value, const std::u16string& streamName) {
  return Raw(FinishResident(Attribute(0x80, false, streamName, 0x18), value));
}

RecordBuilder& RecordBuilder::NonResidentData(std::uint64_t startVcn, std::uint64_t lastVcn, std::uint64_t realSize,
                                              const Bytes& runList, const std::u16string& streamName,
                                              std::uint64_t allocatedSize) {
  // The run list starts right after the 0x40 header and any name and gets a terminating zero byte.
  // Both size fields at 0x30 and 0x38 take realSize, and with allocatedSize 0 a lastVcn of 39
  // gives 40 * 4096.
  Bytes a = Attribute(0x80, true, streamName, 0x40);
  Put64(a, 0x10, startVcn);
  Put64(a, 0x18, lastVcn);
  Put16(a, 0x20, static_cast<std::uint16_t>(a.size()));
  Put64(a, 0x28, allocatedSize != 0 ? allocatedSize : (lastVcn + 1) * 4096);
  Put64(a, 0x30, realSize);
  Put64(a, 0x38, realSize);
  a.insert(a.end(), runList.begin(), runList.end());
  a.push_back(0);
  a.resize(Align8(a.size()), 0);
  Put32(a, 4, static_cast<std::uint32_t>(a.size()));
  return Raw(a);
}

RecordBuilder& RecordBuilder::ResidentAttributeList(const Bytes& entries) {
  return Raw(FinishResident(Attribute(0x20, false, u"", 0x18), entries));
}

// Ids come from nextId_ in adding order, starting at 0, and overwrite whatever the given attribute
// held at 0x0E; the tests' list entries refer to attributes by these ids.
RecordBuilder& RecordBuilder::Raw(const Bytes& attribute) {
  Bytes a = attribute;
  Put16(a, 0x0E, nextId_++);
  attributes_.push_back(a);
  return *this;
}

// Starts at 0x38, where Build puts the first attribute for the default 1024-byte record with
// 512-byte sectors: 0x30 plus a three-entry update sequence, rounded up.
std::vector<std::size_t> RecordBuilder::AttributeOffsets() const {
  std::vector<std::size_t> offsets;
  std::size_t offset = 0x38;
  for (const Bytes& a : attributes_) {
    offsets.push_back(offset);
    offset += a.size();
  }
  return offsets;
}

Bytes RecordBuilder::Build(std::uint16_t sequenceNumber) const {
  const std::size_t sectors = recordBytes_ / sectorBytes_;
  Bytes r(recordBytes_, 0);
  Put32(r, 0, 0x454C4946);
  Put16(r, 4, 0x30);
  // The count includes the update sequence number itself, hence sectors + 1 entries, which is
  // three for two sectors.
  Put16(r, 6, static_cast<std::uint16_t>(sectors + 1));
  Put16(r, 0x10, sequence_);
  Put16(r, 0x14, static_cast<std::uint16_t>(Align8(0x30 + 2 * (sectors + 1))));
  Put16(r, 0x16, flags_);
  Put64(r, 0x20, base_);
  // Attributes are copied back to back from the first-attribute offset just written.
  std::size_t offset = Le16(r, 0x14);
  for (const Bytes& a : attributes_) {
    std::copy(a.begin(), a.end(), r.begin() + static_cast<std::ptrdiff_t>(offset));
    offset += a.size();
  }
  Put32(r, offset, 0xFFFFFFFF);
  // offset + 8 covers the four-byte end marker and four bytes of padding.
  Put32(r, 0x18, static_cast<std::uint32_t>(offset + 8));
  Put32(r, 0x1C, static_cast<std::uint32_t>(recordBytes_));
  Put16(r, 0x30, sequenceNumber);
  // This must run last. Each sector's final two bytes, by then holding their real content, are
  // saved into the array at 0x32, 0x34 and onward, then replaced by the sequence number, which a
  // reader checks and undoes.
  for (std::size_t i = 1; i <= sectors; ++i) {
    Put16(r, 0x30 + 2 * i, Le16(r, i * sectorBytes_ - 2));
    Put16(r, i * sectorBytes_ - 2, sequenceNumber);
  }
  return r;
}

// A 0x20-byte entry with name offset 0x1A and no name, whose record reference carries sequence 1;
// a length of 0 lets a test build a list that cannot be walked forward.
Bytes ListEntry(std::uint32_t type, std::uint64_t startVcn, std::uint32_t record, std::uint16_t attributeId,
                std::uint16_t length) {
  Bytes e(0x20, 0);
  Put32(e, 0, type);
  Put16(e, 4, length);
  e[7] = 0x1A;
  Put64(e, 8, startVcn);
  Put64(e, 0x10, Reference(record));
  Put16(e, 0x18, attributeId);
  return e;
}

// Header 0x44 declares four length bytes and four offset bytes, both following little-endian; only
// the low four bytes of lcn are kept.
Bytes OneRun(std::uint32_t clusters, std::int64_t lcn) {
  Bytes runs{0x44};
  for (int i = 0; i < 4; ++i) runs.push_back(static_cast<std::uint8_t>(clusters >> (8 * i)));
  for (int i = 0; i < 4; ++i) runs.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(lcn) >> (8 * i)));
  return runs;
}

// The real size is the whole table, tableClusters * 4096 bytes, so 40 clusters give 160 records of
// 1024 bytes.
Bytes VolumeBuilder::TableRecord(std::uint32_t tableClusters) {
  return RecordBuilder()
      .Flags(1)
      .StandardInformation(FileTimeOf(2020, 1, 1), FileTimeOf(2020, 1, 1))
      .FileName(Reference(5), u"$MFT", 3)
      .NonResidentData(0, tableClusters - 1, std::uint64_t{tableClusters} * kClusterBytes,
                       OneRun(tableClusters, static_cast<std::int64_t>(kMftCluster)))
      .Build();
}

// The image is clusters * 4096 zero bytes, and the boot sector's total-sector field gets one less
// than the sectors in the image: 511 for 64 clusters.
Bytes VolumeBuilder::Build() const {
  Bytes image(clusters * kClusterBytes, 0);
  SectorBytes boot = NtfsBootSector();
  Put<std::uint64_t>(boot, 0x28, clusters * 8 - 1);
  std::copy(boot.begin(), boot.end(), image.begin());
  // Record n lands at cluster 4 plus n * 1024, so record 21 goes to 16384 + 21504. Mirror records
  // go from cluster 2, and placed bytes are copied last, so they win where ranges overlap.
  for (const auto& [number, bytes] : records) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(kMftCluster * kClusterBytes + number * 1024));
  }
  for (const auto& [number, bytes] : mirror) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(kMirrorCluster * kClusterBytes + number * 1024));
  }
  for (const auto& [offset, bytes] : placed) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return image;
}

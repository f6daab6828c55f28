#pragma once
// Builds NTFS file records and small in-memory NTFS volumes attribute by
// attribute, so each test can damage exactly the field it is about.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// FILETIME of midnight UTC at the start of a day.
std::uint64_t FileTimeOf(int year, unsigned month, unsigned day);
// A parent reference with a sequence number in its top 16 bits.
constexpr std::uint64_t Reference(std::uint32_t record, std::uint16_t sequence = 1) {
  return (std::uint64_t{sequence} << 48) | record;
}

class RecordBuilder {
 public:
  // A record of recordBytes with sectorBytes-long sectors, update sequence at 0x30.
  explicit RecordBuilder(std::size_t recordBytes = 1024, std::size_t sectorBytes = 512);

  RecordBuilder& Flags(std::uint16_t flags);
  RecordBuilder& Base(std::uint64_t baseReference);
  // The record's own sequence number (1 unless set).
  RecordBuilder& Sequence(std::uint16_t sequence);
  RecordBuilder& StandardInformation(std::uint64_t created, std::uint64_t accessed);
  RecordBuilder& FileName(std::uint64_t parent, const std::u16string& name, std::uint8_t nameSpace = 1);
  RecordBuilder& ResidentData(const Bytes& value, const std::u16string& streamName = u"");
  // allocatedSize 0 stands for the clusters up to lastVcn.
  RecordBuilder& NonResidentData(std::uint64_t startVcn, std::uint64_t lastVcn, std::uint64_t realSize,
                                 const Bytes& runList, const std::u16string& streamName = u"",
                                 std::uint64_t allocatedSize = 0);
  // A resident attribute list holding these raw entries.
  RecordBuilder& ResidentAttributeList(const Bytes& entries);
  // Any attribute, given whole (header included); its id is set.
  RecordBuilder& Raw(const Bytes& attribute);

  // The record as the disk holds it: end marker, bytes in use, update sequence applied.
  Bytes Build(std::uint16_t sequenceNumber = 0x0001) const;
  // Offset each attribute was placed at, in order of adding.
  std::vector<std::size_t> AttributeOffsets() const;
  std::uint16_t NextAttributeId() const { return nextId_; }

 private:
  Bytes Attribute(std::uint32_t type, bool nonResident, const std::u16string& name, std::size_t headerBytes);
  std::size_t recordBytes_;
  std::size_t sectorBytes_;
  std::uint16_t flags_ = 1;
  std::uint64_t base_ = 0;
  std::uint16_t sequence_ = 1;
  std::vector<Bytes> attributes_;
  std::uint16_t nextId_ = 0;
};

// One attribute-list entry.
Bytes ListEntry(std::uint32_t type, std::uint64_t startVcn, std::uint32_t record, std::uint16_t attributeId,
                std::uint16_t length = 0x20);

// An in-memory NTFS volume: 512-byte sectors, 8 sectors per cluster,
// 1024-byte records, the table at cluster 4 and its mirror at cluster 2.
struct VolumeBuilder {
  static constexpr std::size_t kClusterBytes = 4096;
  static constexpr std::uint64_t kMftCluster = 4;
  static constexpr std::uint64_t kMirrorCluster = 2;
  std::size_t clusters = 64;
  std::map<std::uint32_t, Bytes> records;  // record number -> record bytes
  std::map<std::uint32_t, Bytes> mirror;   // mirror records
  std::map<std::size_t, Bytes> placed;     // byte offset in the image -> bytes, for records of other runs
  // The whole image; records are placed contiguously from the table's cluster.
  Bytes Build() const;
  // Record 0 of a table of tableClusters clusters at cluster 4, in one run.
  static Bytes TableRecord(std::uint32_t tableClusters);
};

// A run list of one run.
Bytes OneRun(std::uint32_t clusters, std::int64_t lcn);

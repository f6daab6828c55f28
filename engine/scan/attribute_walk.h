#pragma once
// Walking the attributes of one master-file-table record. The record's bytes
// come from the disk and may be damaged or hostile, so the walk stops at the
// first attribute whose length would not move it forward or would reach past
// the bytes in use, and reports that it broke off there.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/scan/ntfs_layout.h"
#include "engine/volume/byte_reader.h"

// One attribute inside a record.
struct ATTRIBUTEVIEW {
  std::size_t offset = 0;  // from the start of the record
  ByteSpan bytes;          // the whole attribute, length bytes, inside the bytes in use
  std::uint32_t type = 0;
};

class AttributeWalk {
 public:
  // Walks from the record's first attribute up to its bytes in use.
  explicit AttributeWalk(ByteSpan record);
  // Walks from the attribute at offset on.
  AttributeWalk(ByteSpan record, std::size_t offset);

  // The next attribute; nothing at the end marker, at the bytes-in-use limit,
  // or at an attribute that does not fit (then Broken() tells).
  std::optional<ATTRIBUTEVIEW> Next();
  // The walk stopped at an attribute it could not step over.
  bool Broken() const { return broken_; }

 private:
  ByteSpan record_;
  std::size_t offset_;
  std::size_t limit_;
  bool done_ = false;
  bool broken_ = false;
};

// Record header fields.
std::uint16_t FirstAttributeOffset(ByteSpan record);
std::uint32_t BytesInUse(ByteSpan record);
std::uint16_t RecordFlags(ByteSpan record);
std::uint64_t BaseRecordReference(ByteSpan record);
std::uint16_t SequenceNumber(ByteSpan record);

// Attribute fields. Those of the other residency, or that lie past the
// attribute's end, read as 0.
bool IsNonResident(const ATTRIBUTEVIEW& attribute);
std::uint16_t AttributeFlags(const ATTRIBUTEVIEW& attribute);
std::uint16_t AttributeId(const ATTRIBUTEVIEW& attribute);
std::uint64_t StartingVcn(const ATTRIBUTEVIEW& attribute);
std::uint64_t LastVcn(const ATTRIBUTEVIEW& attribute);
std::uint64_t AllocatedSize(const ATTRIBUTEVIEW& attribute);
std::uint64_t RealSize(const ATTRIBUTEVIEW& attribute);
std::uint16_t CompressionUnit(const ATTRIBUTEVIEW& attribute);
// Offset of the run list within the attribute; nothing when it lies outside.
std::optional<std::size_t> RunListOffset(const ATTRIBUTEVIEW& attribute);
// The value of a resident attribute; nothing when non-resident or when the
// value does not lie inside the attribute.
std::optional<ByteSpan> ResidentValue(const ATTRIBUTEVIEW& attribute);
// The value length a resident attribute declares (0 for a non-resident one).
std::uint32_t ResidentValueLength(const ATTRIBUTEVIEW& attribute);
// The attribute's name as stored (UTF-16LE bytes, empty for an unnamed one);
// nothing when it does not lie inside the attribute.
std::optional<ByteSpan> AttributeName(const ATTRIBUTEVIEW& attribute);

// The first data attribute of record at or after offset, or nothing.
std::optional<ATTRIBUTEVIEW> DataAttributeFrom(ByteSpan record, std::size_t offset);

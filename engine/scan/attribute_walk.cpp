/*
 * Walks the attributes of one file record within its bytes in use and reads fixed fields of
 * records and attributes. Each Next checks an attribute's type and length before stepping over it.
 * It stops for good at the end marker, at the limit, or at a length it cannot trust. Field readers
 * given the other residency return 0 or nothing. DataAttributeFrom reuses the walk.
 */
#include "engine/scan/attribute_walk.h"

#include <algorithm>

AttributeWalk::AttributeWalk(ByteSpan record) : AttributeWalk(record, FirstAttributeOffset(record)) {}

AttributeWalk::AttributeWalk(ByteSpan record, std::size_t offset)
    : record_(record), offset_(offset), limit_(std::min<std::size_t>(BytesInUse(record), record.size())) {}

std::optional<ATTRIBUTEVIEW> AttributeWalk::Next() {
  // Once done, Next keeps returning nothing on every later call.
  if (done_ || offset_ >= limit_) {
    done_ = true;
    return std::nullopt;
  }
  ByteSpan inUse = record_.first(limit_);
  std::optional<std::uint32_t> type = ReadLe<std::uint32_t>(inUse, offset_);
  // An empty optional never equals ATTR_END, so an unreadable type falls to the broken check
  // below.
  if (type == ATTR_END) {
    done_ = true;
    return std::nullopt;
  }
  std::optional<std::uint32_t> length = ReadLe<std::uint32_t>(inUse, offset_ + offsetof(ATTRIBUTEHEADER, length));
  // Shorter than the smallest attribute header, or reaching past the bytes in
  // use: the walk cannot step over it safely.
  if (!type || !length || *length < sizeof(RESIDENTATTRIBUTE) || !Fits(inUse, offset_, *length)) {
    done_ = true;
    broken_ = true;
    return std::nullopt;
  }
  ATTRIBUTEVIEW view{offset_, inUse.subspan(offset_, *length), *type};
  // offset_ grows by at least a resident header's size on each step, so the walk ends.
  offset_ += *length;
  return view;
}

std::uint16_t FirstAttributeOffset(ByteSpan record) { return Le16(record, offsetof(FILERECORDHEADER, firstAttribute)); }
std::uint32_t BytesInUse(ByteSpan record) { return Le32(record, offsetof(FILERECORDHEADER, bytesInUse)); }
std::uint16_t RecordFlags(ByteSpan record) { return Le16(record, offsetof(FILERECORDHEADER, recordFlags)); }
std::uint64_t BaseRecordReference(ByteSpan record) { return Le64(record, offsetof(FILERECORDHEADER, baseRecord)); }
std::uint16_t SequenceNumber(ByteSpan record) { return Le16(record, offsetof(FILERECORDHEADER, sequenceNumber)); }

bool IsNonResident(const ATTRIBUTEVIEW& a) { return Le8(a.bytes, offsetof(ATTRIBUTEHEADER, nonResident)) != 0; }
std::uint16_t AttributeFlags(const ATTRIBUTEVIEW& a) { return Le16(a.bytes, offsetof(ATTRIBUTEHEADER, attributeFlags)); }
std::uint16_t AttributeId(const ATTRIBUTEVIEW& a) { return Le16(a.bytes, offsetof(ATTRIBUTEHEADER, attributeId)); }

namespace {

template <typename T>
T NonResidentField(const ATTRIBUTEVIEW& a, std::size_t offset) {
  return IsNonResident(a) ? ReadLe<T>(a.bytes, offset).value_or(0) : 0;
}

}  // namespace

std::uint64_t StartingVcn(const ATTRIBUTEVIEW& a) {
  return NonResidentField<std::uint64_t>(a, offsetof(NONRESIDENTATTRIBUTE, startingVcn));
}
std::uint64_t LastVcn(const ATTRIBUTEVIEW& a) {
  return NonResidentField<std::uint64_t>(a, offsetof(NONRESIDENTATTRIBUTE, lastVcn));
}
std::uint64_t AllocatedSize(const ATTRIBUTEVIEW& a) {
  return NonResidentField<std::uint64_t>(a, offsetof(NONRESIDENTATTRIBUTE, allocatedSize));
}
std::uint64_t RealSize(const ATTRIBUTEVIEW& a) {
  return NonResidentField<std::uint64_t>(a, offsetof(NONRESIDENTATTRIBUTE, realSize));
}
std::uint16_t CompressionUnit(const ATTRIBUTEVIEW& a) {
  return NonResidentField<std::uint16_t>(a, offsetof(NONRESIDENTATTRIBUTE, compressionUnit));
}

std::optional<std::size_t> RunListOffset(const ATTRIBUTEVIEW& a) {
  if (!IsNonResident(a)) return std::nullopt;
  std::optional<std::uint16_t> offset = ReadLe<std::uint16_t>(a.bytes, offsetof(NONRESIDENTATTRIBUTE, runListOffset));
  // Only the start of the run list is checked against the attribute's length.
  if (!offset || *offset >= a.bytes.size()) return std::nullopt;
  return *offset;
}

std::uint32_t ResidentValueLength(const ATTRIBUTEVIEW& a) {
  return IsNonResident(a) ? 0 : Le32(a.bytes, offsetof(RESIDENTATTRIBUTE, valueLength));
}

std::optional<ByteSpan> ResidentValue(const ATTRIBUTEVIEW& a) {
  if (IsNonResident(a)) return std::nullopt;
  std::uint32_t length = Le32(a.bytes, offsetof(RESIDENTATTRIBUTE, valueLength));
  std::uint16_t offset = Le16(a.bytes, offsetof(RESIDENTATTRIBUTE, valueOffset));
  // For example, in a 0x48-byte attribute whose value starts at 0x18, lengths up to 0x30 fit.
  if (!Fits(a.bytes, offset, length)) return std::nullopt;
  return a.bytes.subspan(offset, length);
}

std::optional<ByteSpan> AttributeName(const ATTRIBUTEVIEW& a) {
  // nameLength counts UTF-16 units, so it is doubled to get bytes: 4 units is 8 bytes.
  const std::size_t length = 2u * Le8(a.bytes, offsetof(ATTRIBUTEHEADER, nameLength));
  const std::uint16_t offset = Le16(a.bytes, offsetof(ATTRIBUTEHEADER, nameOffset));
  // An unnamed attribute gives an empty span wherever its name offset points.
  if (length == 0) return ByteSpan{};
  if (!Fits(a.bytes, offset, length)) return std::nullopt;
  return a.bytes.subspan(offset, length);
}

std::optional<ATTRIBUTEVIEW> DataAttributeFrom(ByteSpan record, std::size_t offset) {
  // Starts at offset, which must be where an attribute begins. It stops at the first broken
  // attribute as well as at the end.
  AttributeWalk walk(record, offset);
  while (std::optional<ATTRIBUTEVIEW> attribute = walk.Next()) {
    if (attribute->type == ATTR_DATA) return attribute;
  }
  return std::nullopt;
}

/*
 * Turns the property values that platform discovery reports into the display records of
 * DRIVERECORDS. AppendDiskRecords builds one disk record and calls AppendPartitionRecord for each
 * partition, which calls AppendVolumeRecord for each volume. Children are therefore appended to
 * their lists before their parent record is pushed, but still disk by disk, which is the order the
 * counts rely on. Every size text goes through ParseSizeProperty and SizeRuleText.
 * PartitionsOfDisk and VolumesOfPartition recover a record's child range by summing the counts of
 * the records before it.
 */
#include "engine/volume/drive_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "engine/volume/wide_text.h"

namespace {

constexpr std::u16string_view kVolumeNotAvailable = u"<N\\A>";
constexpr std::u16string_view kSpaceNotAvailable = u"N\\A";
constexpr std::u16string_view kNoSerial = u"N/A";
constexpr std::u16string_view kWmiDevicePrefix = u"\\\\.\\";
constexpr std::size_t kWmiDiskNumberAt = 17;  // after "\\.\" and the 13 letters "PHYSICALDRIVE"
constexpr std::size_t kMediaTypeLength = 15;
// DecodeSerialComponent strips these characters from both ends after swapping and before pairing
// the rest into bytes.
constexpr std::u16string_view kSerialTrimSet = u"20&._";

std::u16string Text(const std::string& utf8) { return Utf8ToUtf16(utf8); }

std::u16string YesNo(bool value) { return value ? u"Yes" : u"No"; }

// What a serial-number character stands for: letters count from 10 on,
// digits as themselves, anything else as 0.
unsigned SerialCharValue(char16_t c) {
  // Setting bit 0x20 folds a capital to lower case, so 'A' and 'a' both give 0x61 - 0x57 = 10 and
  // 'Z' gives 35; digits are tested on c itself.
  auto lower = static_cast<char16_t>(c | 0x20);
  if (lower >= u'a' && lower <= u'z') return static_cast<unsigned>(lower) - 0x57;
  if (c >= u'0' && c <= u'9') return static_cast<unsigned>(c - u'0');
  return 0;
}

std::u16string DecodeSerialComponent(std::u16string text) {
  // Swaps the two character pairs inside each full group of four, so "3534" becomes "3435"; a tail
  // of fewer than four characters is left as it is.
  for (std::size_t group = 0; group + 3 < text.size(); group += 4) {
    std::swap(text[group], text[group + 2]);
    std::swap(text[group + 1], text[group + 3]);
  }
  std::size_t first = text.find_first_not_of(kSerialTrimSet);
  // An id made only of trim characters yields an empty serial.
  if (first == std::u16string::npos) return {};
  std::size_t last = text.find_last_not_of(kSerialTrimSet);
  text = text.substr(first, last - first + 1);
  std::u16string serial;
  // Each pair becomes one byte, high value times 16 plus the low four bits of the low value: "34"
  // gives 0x34, the digit '4', so "3534" decodes to "45". A lone last character is paired with 0.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned high = SerialCharValue(text[i]);
    unsigned low = i + 1 < text.size() ? SerialCharValue(text[i + 1]) : 0;
    auto byte = static_cast<char16_t>((high * 16 + (low & 0x0F)) & 0xFF);
    // Bytes that are not digits or capital letters are dropped; letters make high exceed 15, and
    // the 0xFF mask wraps the result.
    if ((byte >= u'0' && byte <= u'9') || (byte >= u'A' && byte <= u'Z')) serial.push_back(byte);
  }
  return serial;
}

void AppendVolumeRecord(DRIVERECORDS& records, const platform::VolumeProperties& volume) {
  PARTITIONLOGICALVOLUMES record;
  std::int64_t size = ParseSizeProperty(volume.size);
  // A size that is missing, not a number or 0 parses to 0 or less, and such a volume gets the
  // not-available texts and drive type 0.
  bool hasSize = size > 0;
  record.name = NameWithSize(Text(volume.name), size);
  record.size = Text(volume.size);
  record.volumeName = hasSize && !volume.volumeName.empty() ? Text(volume.volumeName) : std::u16string(kVolumeNotAvailable);
  record.serialNumber = hasSize ? Text(volume.volumeSerialNumber) : std::u16string(kVolumeNotAvailable);
  record.fileSystem = hasSize ? Text(volume.fileSystem) : std::u16string(kVolumeNotAvailable);
  // Only the low byte of the reported drive type is kept.
  record.driveType = hasSize ? static_cast<std::int32_t>(volume.driveType & 0xFF) : 0;
  // A volume that is not mounted has no known free space: shown like a volume without size.
  std::int64_t free = hasSize && volume.freeSpace ? ParseSizeProperty(*volume.freeSpace) : 0;
  record.freeSpace = hasSize && volume.freeSpace ? SizeRuleText(free) : std::u16string(kSpaceNotAvailable);
  // Block size is shown only when free space parsed above 0, so a volume with no free space also
  // shows the not-available text.
  record.blockSize = free > 0 ? SizeRuleText(ParseSizeProperty(volume.blockSize)) : std::u16string(kSpaceNotAvailable);
  record.devicePath = volume.devicePath;
  records.volumes.push_back(std::move(record));
}

void AppendPartitionRecord(DRIVERECORDS& records, const platform::PartitionProperties& partition) {
  PHYSICALMEDIAPARTITION record;
  record.name = NameWithSize(Text(partition.deviceId), ParseSizeProperty(partition.size));
  record.size = Text(partition.size);
  record.boot = YesNo(partition.bootPartition);
  record.type = Text(partition.type);
  record.primary = YesNo(partition.primaryPartition);
  record.devicePath = partition.devicePath;
  // Volumes go to records.volumes before this partition is pushed; because partitions are handled
  // one after another, volumeCount still marks the run that directly follows the earlier
  // partitions' volumes.
  for (const platform::VolumeProperties& volume : partition.volumes) {
    AppendVolumeRecord(records, volume);
    ++record.volumeCount;
  }
  records.partitions.push_back(std::move(record));
}

RecordRange RangeAfter(std::size_t listSize, std::int64_t first, std::int32_t count) {
  // The start is clamped to the list's end and a negative count counts as 0: with 5 records, first
  // 4 and count 3 give {4, 1}.
  auto start = static_cast<std::size_t>(std::min<std::int64_t>(first, static_cast<std::int64_t>(listSize)));
  auto length = static_cast<std::size_t>(std::max(count, 0));
  return {start, std::min(length, listSize - start)};
}

}  // namespace

std::int64_t ParseSizeProperty(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // The sign is noted before it is skipped, so "-12" gives -12 and "+12" gives 12.
  bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // Stops before value * 10 + digit could pass INT64_MAX and saturates at the end of the range
    // on the sign's side; parsing also ends at the first non-digit, so "12 GB" gives 12.
    if (value > (kLimit - digit) / 10) {
      return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    value = value * 10 + digit;
  }
  // value never exceeds INT64_MAX here, so negating it cannot overflow.
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

std::u16string SizeRuleText(std::int64_t bytes) {
  // Single precision on purpose: a 24-bit mantissa is what these texts have
  // always been computed with, and multiplying by a power of two is exact.
  float value = static_cast<float>(bytes);
  // Example: 500107862016 bytes is 465.76 GiB and prints "465.76 GB"; 104857600 bytes stays below
  // 1 and prints "100.00 MB", and 0 prints "0.00 MB".
  float gigabytes = value * (1.0f / 1073741824.0f);
  char text[64];
  if (gigabytes >= 1.0f) {
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(gigabytes));
  } else {
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(value * (1.0f / 1048576.0f)));
  }
  return Utf8ToUtf16(text);
}

std::u16string NameWithSize(std::u16string_view name, std::int64_t bytes) {
  return std::u16string(name) + u" (" + SizeRuleText(bytes) + u")";
}

std::u16string MediaTypeText(std::u16string_view mediaType) {
  std::u16string text(mediaType);
  std::replace(text.begin(), text.end(), u'\t', u' ');
  // text[0] is read only when the text is longer than 15 characters, so an empty media type is
  // never indexed.
  if (text.size() > kMediaTypeLength && text[0] != u'F') text.resize(kMediaTypeLength);
  return text;
}

std::u16string SerialFromPnpDeviceId(std::u16string_view pnpDeviceId) {
  // Only the part after the last backslash is decoded, and an id with no backslash is decoded
  // whole.
  std::size_t slash = pnpDeviceId.rfind(u'\\');
  std::u16string_view last = slash == std::u16string_view::npos ? pnpDeviceId : pnpDeviceId.substr(slash + 1);
  if (last.find_first_of(u".&") != std::u16string_view::npos) return std::u16string(kNoSerial);
  return DecodeSerialComponent(std::u16string(last));
}

std::u16string DiskNameFromWmiName(std::u16string_view name) {
  if (name.substr(0, kWmiDevicePrefix.size()) != kWmiDevicePrefix) return std::u16string(name);
  // A name too short to hold a number gives "Disk # " alone rather than a read past its end.
  return u"Disk # " + std::u16string(name.substr(std::min(kWmiDiskNumberAt, name.size())));
}

bool AppendDiskRecords(DRIVERECORDS& records, const platform::DiskProperties& disk) {
  std::int64_t size = ParseSizeProperty(disk.size);
  // A disk with size 0 or an unparsable size is rejected before anything is appended, so it leaves
  // no partition or volume records behind.
  if (size <= 0) return false;
  PHYSICALMEDIA record;
  record.name = NameWithSize(DiskNameFromWmiName(Text(disk.name)), size);
  record.size = Text(disk.size);
  // A serial reported as empty shows N/A; a serial is derived from the plug-and-play id only when
  // the property is absent altogether.
  if (disk.serialNumber) {
    record.serialNumber = disk.serialNumber->empty() ? std::u16string(kNoSerial) : Text(*disk.serialNumber);
  } else {
    record.serialNumber = SerialFromPnpDeviceId(Text(disk.pnpDeviceId));
  }
  record.interfaceType = Text(disk.interfaceType);
  record.mediaType = MediaTypeText(Text(disk.mediaType));
  record.model = Text(disk.model);
  record.partitions = Text(std::to_string(disk.partitions));
  record.totalCylinders = Text(disk.totalCylinders);
  record.totalHeads = Text(std::to_string(disk.totalHeads));
  record.totalSectors = Text(disk.totalSectors);
  record.devicePath = disk.devicePath;
  // As with volumes, partitions are appended before the disk record, keeping them contiguous after
  // the earlier disks' partitions.
  for (const platform::PartitionProperties& partition : disk.partitionList) {
    AppendPartitionRecord(records, partition);
    ++record.partitionCount;
  }
  records.disks.push_back(std::move(record));
  return true;
}

RecordRange PartitionsOfDisk(const DRIVERECORDS& records, std::size_t diskIndex) {
  // An index past the end gives an empty range at the list's end instead of failing.
  if (diskIndex >= records.disks.size()) return {records.partitions.size(), 0};
  std::int64_t first = 0;
  // first is the sum of the counts of all earlier disks, with negatives taken as 0: counts 2 and 3
  // with diskIndex 1 give first 2 and count 3. The walk is linear in diskIndex.
  for (std::size_t i = 0; i < diskIndex; ++i) first += std::max(records.disks[i].partitionCount, 0);
  return RangeAfter(records.partitions.size(), first, records.disks[diskIndex].partitionCount);
}

RecordRange VolumesOfPartition(const DRIVERECORDS& records, std::size_t partitionIndex) {
  if (partitionIndex >= records.partitions.size()) return {records.volumes.size(), 0};
  std::int64_t first = 0;
  for (std::size_t i = 0; i < partitionIndex; ++i) first += std::max(records.partitions[i].volumeCount, 0);
  return RangeAfter(records.volumes.size(), first, records.partitions[partitionIndex].volumeCount);
}

// The rules that turn disk, partition and volume properties into the records
// the wizard shows, fed with property values as the system would report them.
#include <gtest/gtest.h>

#include <limits>

#include "engine/volume/drive_records.h"
#include "engine/volume/wide_text.h"

namespace {

// The records hold UTF-16 text; comparing in UTF-8 lets failures print readably.
std::string U8(const std::u16string& text) { return Utf16ToUtf8(text); }

TEST(DriveRecordRules, SizePropertyParsesLeadingDigitsAndSaturates) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Leading spaces and one sign are taken, then digits up to the first other character. Values
  // beyond the 64-bit range stick at its ends, and text with no leading digit gives 0.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"500107862016", 500107862016}, {"", 0},  {"abc", 0},     {"  42xyz", 42},
      {"-5", -5},                     {"+7", 7}, {"12 34", 12}, {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},  {"99999999999999999999", kMax}, {"-99999999999999999999", kMin},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseSizeProperty(text), expected) << '"' << text << '"';
}

TEST(DriveRecordRules, SizeRuleChoosesUnitInSinglePrecision) {
  // Below one GiB the size is shown in MB (bytes / 2^20), and from one GiB up in GB (bytes /
  // 2^30), both to two places. There is no larger unit, so 3 TiB shows as 3072.00 GB. For example,
  // 500107862016 / 2^30 = 465.76.
  const std::pair<std::int64_t, const char*> cases[] = {
      {500107862016, "465.76 GB"},
      {1000000000, "953.67 MB"},  // 10^9 bytes are below one GiB
      {0, "0.00 MB"},
      {4096, "0.00 MB"},
      {1048576, "1.00 MB"},
      {1073741824, "1.00 GB"},
      // One byte short of a GiB rounds up to it in single precision.
      {1073741823, "1.00 GB"},
      {1073741824LL * 1024 * 3, "3072.00 GB"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(U8(SizeRuleText(bytes)), expected) << bytes;
  // NameWithSize appends the size text in brackets after the name.
  EXPECT_EQ(U8(NameWithSize(u"Disk # 12", 500107862016)), "Disk # 12 (465.76 GB)");
}

TEST(DriveRecordRules, WmiDiskNamesBecomeDiskNumbers) {
  // Names in the device form get "Disk # " followed by the digits after the form's prefix. Other
  // names are kept as given, including the empty one.
  const std::pair<std::u16string, const char*> cases[] = {
      {u"\\\\.\\PHYSICALDRIVE12", "Disk # 12"},
      {u"\\\\.\\PHYSICALDRIVE0", "Disk # 0"},
      {u"USB stick", "USB stick"},
      {u"\\\\.\\C", "Disk # "},  // too short to hold a number: nothing read past its end
      {u"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(U8(DiskNameFromWmiName(name)), expected) << U8(name);
}

TEST(DriveRecordRules, MediaTypeIsCutUnlessItBeginsWithF) {
  // Tabs become spaces first. Text longer than 15 characters is then cut to 15 unless its first
  // character is an upper-case F.
  const std::pair<std::u16string, const char*> cases[] = {
      {u"Fixed hard disk media", "Fixed hard disk media"},
      {u"Removable Media", "Removable Media"},            // exactly 15: whole
      {u"External hard disk media", "External hard d"},  // 24 become 15
      {u"fixed hard disk media", "fixed hard disk"},     // only a capital F keeps it whole
      {u"Fixed\thard disk media", "Fixed hard disk media"},
      {u"Removable\tMedia and more", "Removable Media"},
      {u"", ""},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(U8(MediaTypeText(type)), expected) << U8(type);
}

TEST(DriveRecordRules, SerialDecodedFromPlugAndPlayId) {
  // Only the part after the last backslash is decoded. Ids whose part the rule cannot use give
  // "N/A", and ids whose decoded bytes are all dropped give empty text.
  const std::pair<std::u16string, const char*> cases[] = {
      {u"SCSI\\DISK&VEN_WDC&PROD_WD5000\\4&2A3F1B2&0&000000", "N/A"},
      {u"IDE\\DISKWDC\\5.0.0", "N/A"},
      {u"USBSTOR\\DISK\\3357314D", "W3M1"},  // groups swapped to 57 33 4D 31
      {u"3357314D", "W3M1"},                  // no backslash: the whole id
      {u"USBSTOR\\DISK\\334D32", "M30"},      // the trailing 2 goes before pairing
      {u"D304331", "M31"},                    // a leading 0 after the swap goes too
      {u"6d41", "A"},                         // lower-case bytes are dropped
      {u"z1", "1"},                           // 35 * 16 + 1 kept to 8 bits
      {u"USBSTOR\\DISK\\", ""},
      {u"2020", ""},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(U8(SerialFromPnpDeviceId(id)), expected) << U8(id);
}

// One volume whose cases vary only in size and free space. The other fields stay fixed, so each
// expected column traces back to those two.
platform::VolumeProperties Volume(const std::string& size, std::optional<std::string> freeSpace) {
  platform::VolumeProperties volume;
  volume.name = "E:";
  volume.size = size;
  volume.volumeName = "PHOTOS";
  volume.fileSystem = "FAT32";
  volume.volumeSerialNumber = "1234ABCD";
  volume.freeSpace = std::move(freeSpace);
  volume.blockSize = "4096";
  volume.driveType = 0x102;  // only the low 8 bits count
  volume.devicePath = "/dev/sdb1";
  return volume;
}

// partitions is set from the list given, so the count and the list agree unless a test changes one
// of them.
platform::DiskProperties Disk(const std::string& size, std::vector<platform::PartitionProperties> partitions = {}) {
  platform::DiskProperties disk;
  disk.name = "\\\\.\\PHYSICALDRIVE1";
  disk.size = size;
  disk.pnpDeviceId = "USBSTOR\\DISK\\3357314D";
  disk.mediaType = "Removable Media";
  disk.partitions = static_cast<std::uint32_t>(partitions.size());
  disk.partitionList = std::move(partitions);
  disk.devicePath = "/dev/sdb";
  return disk;
}

platform::PartitionProperties Partition(const std::string& size, std::vector<platform::VolumeProperties> volumes) {
  platform::PartitionProperties partition;
  partition.deviceId = "Disk #1, Partition #0";
  partition.size = size;
  partition.volumes = std::move(volumes);
  return partition;
}

// Wraps the volume in a one-partition disk of nonzero size so it is always appended, then returns
// its single volume record.
PARTITIONLOGICALVOLUMES VolumeRecord(const platform::VolumeProperties& volume) {
  DRIVERECORDS records;
  EXPECT_TRUE(AppendDiskRecords(records, Disk("1000", {Partition("1000", {volume})})));
  return records.volumes.at(0);
}

TEST(DriveRecordRules, VolumeFieldsFollowSizeAndFreeSpace) {
  struct Case {
    const char* what;
    platform::VolumeProperties volume;
    const char *name, *volumeName, *serial, *fileSystem, *freeSpace, *blockSize;
    int driveType;
  };
  platform::VolumeProperties unlabelled = Volume("2147483648", "1048576");
  unlabelled.volumeName.clear();
  // A size that parses to 0 or less marks a volume without media: label, serial and file system
  // show "<N\A>", free space and block size "N\A", and drive type 0. Block size is shown only when
  // free space is above 0, and 4096 bytes in MB rounds to 0.00. Free space that is missing shows
  // "N\A" and leaves the other fields as they are.
  const Case cases[] = {
      {"mounted", Volume("2147483648", "1048576"), "E: (2.00 GB)", "PHOTOS", "1234ABCD", "FAT32", "1.00 MB", "0.00 MB", 2},
      {"without media", Volume("0", "1048576"), "E: (0.00 MB)", "<N\\A>", "<N\\A>", "<N\\A>", "N\\A", "N\\A", 0},
      {"size missing", Volume("", "1048576"), "E: (0.00 MB)", "<N\\A>", "<N\\A>", "<N\\A>", "N\\A", "N\\A", 0},
      {"full", Volume("2147483648", "0"), "E: (2.00 GB)", "PHOTOS", "1234ABCD", "FAT32", "0.00 MB", "N\\A", 2},
      {"not mounted", Volume("2147483648", std::nullopt), "E: (2.00 GB)", "PHOTOS", "1234ABCD", "FAT32", "N\\A", "N\\A", 2},
      {"no label", unlabelled, "E: (2.00 GB)", "<N\\A>", "1234ABCD", "FAT32", "1.00 MB", "0.00 MB", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PARTITIONLOGICALVOLUMES record = VolumeRecord(c.volume);
    EXPECT_EQ(U8(record.name), c.name);
    EXPECT_EQ(U8(record.volumeName), c.volumeName);
    EXPECT_EQ(U8(record.serialNumber), c.serial);
    EXPECT_EQ(U8(record.fileSystem), c.fileSystem);
    EXPECT_EQ(U8(record.freeSpace), c.freeSpace);
    EXPECT_EQ(U8(record.blockSize), c.blockSize);
    EXPECT_EQ(record.driveType, c.driveType);
    // size is the raw property text, not the formatted one.
    EXPECT_EQ(U8(record.size), c.volume.size);
    EXPECT_EQ(record.devicePath, "/dev/sdb1");
  }
}

TEST(DriveRecordRules, DiskWithoutSizeAddsNothing) {
  // Each size parses to 0 or below ("-1" gives -1, "none" gives 0), and the disk's partitions and
  // volumes are dropped along with it.
  for (const char* size : {"0", "", "-1", "none"}) {
    DRIVERECORDS records;
    EXPECT_FALSE(AppendDiskRecords(records, Disk(size, {Partition("512", {Volume("512", "0")})}))) << size;
    EXPECT_TRUE(records.disks.empty() && records.partitions.empty() && records.volumes.empty()) << size;
  }
}

TEST(DriveRecordRules, DiskFieldsAndSerialSource) {
  platform::DiskProperties disk = Disk("500107862016");
  disk.name = "\\\\.\\PHYSICALDRIVE12";
  disk.model = "WDC WD5000AAKS";
  disk.interfaceType = "IDE";
  disk.mediaType = "Fixed\thard disk media";
  disk.totalCylinders = "60801";
  disk.totalHeads = 255;
  disk.totalSectors = "976768065";
  disk.partitions = 4000000000u;  // printed unsigned
  DRIVERECORDS records;
  ASSERT_TRUE(AppendDiskRecords(records, disk));
  const PHYSICALMEDIA& record = records.disks.at(0);
  EXPECT_EQ(U8(record.name), "Disk # 12 (465.76 GB)");
  EXPECT_EQ(U8(record.size), "500107862016");
  EXPECT_EQ(U8(record.serialNumber), "W3M1");
  EXPECT_EQ(U8(record.mediaType), "Fixed hard disk media");
  EXPECT_EQ(U8(record.model), "WDC WD5000AAKS");
  EXPECT_EQ(U8(record.interfaceType), "IDE");
  EXPECT_EQ(U8(record.partitions), "4000000000");
  EXPECT_EQ(U8(record.totalCylinders), "60801");
  EXPECT_EQ(U8(record.totalHeads), "255");
  EXPECT_EQ(U8(record.totalSectors), "976768065");
  // partitionCount counts the partition records appended, so it stays 0 with an empty list
  // whatever partitions reports.
  EXPECT_EQ(record.partitionCount, 0);
  EXPECT_EQ(record.devicePath, "/dev/sdb");

  // A serial read directly from the system wins over the plug-and-play id; an empty one is "N/A".
  const std::pair<std::optional<std::string>, const char*> serials[] = {
      {std::nullopt, "W3M1"}, {std::string("WD-WCAV12345"), "WD-WCAV12345"}, {std::string(), "N/A"}};
  // Each pass appends to fresh records, so disks.at(0) is always the disk built in that pass.
  for (const auto& [serial, expected] : serials) {
    disk.serialNumber = serial;
    DRIVERECORDS one;
    ASSERT_TRUE(AppendDiskRecords(one, disk));
    EXPECT_EQ(U8(one.disks.at(0).serialNumber), expected);
  }
}

TEST(DriveRecordRules, PartitionFields) {
  platform::PartitionProperties boot = Partition("104857600", {});
  boot.bootPartition = true;
  boot.primaryPartition = true;
  boot.type = "Installable File System";
  DRIVERECORDS records;
  // A 1000000000-byte disk is under one GiB, so it shows 953.67 MB. Its number 1 comes from the
  // device name set in the Disk helper.
  ASSERT_TRUE(AppendDiskRecords(records, Disk("1000000000", {boot, Partition("0", {})})));
  ASSERT_EQ(records.partitions.size(), 2u);
  EXPECT_EQ(U8(records.partitions[0].name), "Disk #1, Partition #0 (100.00 MB)");
  EXPECT_EQ(U8(records.partitions[0].boot), "Yes");
  EXPECT_EQ(U8(records.partitions[0].primary), "Yes");
  EXPECT_EQ(U8(records.partitions[0].type), "Installable File System");
  // No partition is skipped: a size of 0 shows 0.00 MB.
  EXPECT_EQ(U8(records.partitions[1].name), "Disk #1, Partition #0 (0.00 MB)");
  EXPECT_EQ(U8(records.partitions[1].boot), "No");
  EXPECT_EQ(U8(records.partitions[1].primary), "No");
  EXPECT_EQ(U8(records.disks[0].name), "Disk # 1 (953.67 MB)");
}

// Three disks, the middle one a reader without media: the records link by
// counts alone, and the third disk moves up to place 1.
TEST(DriveRecordRules, RecordsLinkByCounts) {
  // Volumes of size 1000 with free space 0, told apart only by their labels.
  auto labelled = [](const char* label) {
    platform::VolumeProperties volume = Volume("1000", "0");
    volume.volumeName = label;
    return volume;
  };
  platform::DiskProperties first = Disk("1000", {Partition("10", {labelled("A")}), Partition("20", {})});
  platform::DiskProperties reader = Disk("0", {Partition("30", {labelled("lost")})});
  platform::DiskProperties third = Disk("3000", {Partition("40", {labelled("B"), labelled("C")})});
  third.devicePath = "/dev/sdc";
  DRIVERECORDS records;
  EXPECT_TRUE(AppendDiskRecords(records, first));
  // The reader's size of 0 refuses it along with its partition and volume, so "lost" appears in no
  // list.
  EXPECT_FALSE(AppendDiskRecords(records, reader));
  EXPECT_TRUE(AppendDiskRecords(records, third));
  ASSERT_EQ(records.disks.size(), 2u);
  EXPECT_EQ(records.disks[1].devicePath, "/dev/sdc");
  EXPECT_EQ(records.disks[0].partitionCount, 2);
  EXPECT_EQ(records.disks[1].partitionCount, 1);

  // The third disk's partitions start after the first disk's 2, at index 2.
  RecordRange ofThird = PartitionsOfDisk(records, 1);
  EXPECT_EQ(ofThird.first, 2u);
  EXPECT_EQ(ofThird.count, 1u);
  EXPECT_EQ(U8(records.partitions[ofThird.first].size), "40");
  // Volumes are located by the counts of earlier partitions: partition 0 holds A and partition 1
  // none, so partition 2 starts at volume 1.
  RecordRange volumes = VolumesOfPartition(records, ofThird.first);
  ASSERT_EQ(volumes.count, 2u);
  EXPECT_EQ(U8(records.volumes[volumes.first].volumeName), "B");
  EXPECT_EQ(U8(records.volumes[volumes.first + 1].volumeName), "C");
  EXPECT_EQ(VolumesOfPartition(records, 1).count, 0u);

  // Counts that claim more than the lists hold are cut at their ends.
  records.disks[0].partitionCount = 7;
  records.disks[1].partitionCount = -3;
  // The count of 7 is cut to the 3 partitions that exist. Disk 1 then starts at 3, the end of the
  // list, and its negative count reads as 0.
  EXPECT_EQ(PartitionsOfDisk(records, 0).count, 3u);
  EXPECT_EQ(PartitionsOfDisk(records, 1).first, 3u);
  EXPECT_EQ(PartitionsOfDisk(records, 1).count, 0u);
  // An index past the records gives an empty range.
  EXPECT_EQ(PartitionsOfDisk(records, 5).count, 0u);
  EXPECT_EQ(VolumesOfPartition(records, 99).count, 0u);
}

}  // namespace

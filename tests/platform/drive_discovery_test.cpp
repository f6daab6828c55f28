// Drive discovery on Linux: against a sysfs tree, device files and a mount
// table built in a temporary folder, and, where the tests run as root, against
// a real loop device.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

#include "engine/filesystems/volume_opening.h"
#include "engine/volume/drive_discovery.h"
#include "engine/volume/file_system.h"
#include "engine/volume/volume.h"
#include "engine/volume/wide_text.h"
#include "platform/drive_discovery/linux_block_info.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

namespace fs = std::filesystem;

// Record fields hold UTF-16 text; converting to UTF-8 lets each expectation be written as an
// ordinary string literal.
std::string U8(const std::u16string& text) { return Utf16ToUtf8(text); }

// Creates any missing parent folders first, so a sysfs attribute can be written at any depth. The
// stream is a temporary, so the file is flushed and closed at the end of the statement.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// One partition-table entry as TableSector lays it out: boot flag, type byte, first sector and
// sector count.
struct MbrEntry {
  std::uint8_t boot, type;
  std::uint32_t first, count;
};

// Stores value little-endian, lowest byte first, at bytes[at] to bytes[at + 3]; 2048 (0x800)
// becomes 00 08 00 00. operator[] does no bounds check, so the vector must already be long enough.
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A partition-table sector: up to four 16-byte entries at 446 and the 55 AA mark.
std::vector<std::uint8_t> TableSector(const std::vector<MbrEntry>& entries) {
  std::vector<std::uint8_t> sector(512, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entry i starts at 446 + 16 × i, so four entries fill bytes 446 to 509, just before the mark
    // at 510.
    std::size_t at = 446 + 16 * i;
    sector[at] = entries[i].boot;
    sector[at + 4] = entries[i].type;
    PutLe32(sector, at + 8, entries[i].first);
    PutLe32(sector, at + 12, entries[i].count);
  }
  sector[510] = 0x55;
  sector[511] = 0xAA;
  return sector;
}

// Opening with in and out keeps the existing content, where an out-only stream would truncate the
// sparse file. In this mode the file must already exist, because it is not created.
void WriteAt(const fs::path& file, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts a block device under devices/ and links it from block/, as the kernel does.
fs::path MakeBlockDevice(const fs::path& sys, const std::string& location, const std::string& name,
                         std::uint64_t sectors, bool removable, const std::string& devNumber) {
  // The real node lives under devices/<location>/block/<name>. The tests expect the bus in that
  // location to pick the interface type: ata gives IDE, usb gives USB and nvme gives NVMe.
  fs::path device = sys / "devices" / location / "block" / name;
  // size is counted in 512-byte sectors, so 8192 here becomes the 4194304 bytes the tests expect.
  WriteText(device / "size", std::to_string(sectors) + "\n");
  WriteText(device / "removable", removable ? "1\n" : "0\n");
  WriteText(device / "dev", devNumber + "\n");
  WriteText(device / "queue" / "logical_block_size", "512\n");
  fs::create_directories(sys / "block");
  // The link target is relative (../devices/...), so it resolves inside the temporary tree and not
  // against the machine's /sys.
  fs::create_directory_symlink(fs::path("..") / "devices" / location / "block" / name, sys / "block" / name);
  return device;
}

// A machine in miniature:
//   sda   SATA disk, 4 MiB, MBR: sda1 bootable FAT32 type holding a FAT volume,
//         sda2 Linux without file system, sda3 extended holding logical sda5,
//         whose device cannot be opened but udev recorded its ext4 volume;
//   sdb   USB card reader without a card;
//   sdc   USB stick formatted as a whole, mounted (on a folder with a blank);
//   sr0 (a DVD drive with a disc), fd0, ram0, zram0, loop0 (no backing file):
//   left out; loop1: backed, no file system.
class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped, not failed, because sda1 and sdc need real FAT volumes.
    if (!HaveTool("mkfs.vfat")) GTEST_SKIP() << "mkfs.vfat is not installed (package dosfstools)";
    // Each discovery root is pointed into the temporary folder, so the miniature machine is read
    // instead of this one.
    paths.sysRoot = (dir / "sys").string();
    paths.devRoot = (dir / "dev").string();
    paths.mountTable = (dir / "mounts").string();
    paths.udevDataRoot = (dir / "udev").string();
    // dev/ must exist before the Build steps create its files with MakeSparseFile.
    fs::create_directories(dir / "dev");
    BuildSataDisk();
    BuildUsbDevices();
    BuildVirtualDevices();
    // The blank in this folder's name appears as \040 in the mount table below. Discovery has to
    // unescape it to reach the folder and report free space.
    mountPoint = dir / "mnt point";
    fs::create_directories(mountPoint);
    // Only sdc is mounted. The proc and sysfs lines around it are entries the parser must pass
    // over.
    WriteText(paths.mountTable, "proc /proc proc rw 0 0\n" + paths.devRoot + "/sdc " + (dir / "mnt\\040point").string() +
                                    " vfat rw 0 0\nsysfs /sys sysfs rw 0 0\n");
  }

  fs::path Block(const std::string& location, const std::string& name, std::uint64_t sectors, bool removable,
                 const std::string& devNumber) {
    // Shorthand for MakeBlockDevice under this fixture's sys folder.
    return MakeBlockDevice(dir / "sys", location, name, sectors, removable, devNumber);
  }

  // Partition folders sit inside the disk's folder. dev is 8:<number>, which lines up with sda's
  // 8:0, and sda5's 8:5 is the key of its udev record b8:5.
  void SysfsPartition(const fs::path& disk, const std::string& name, int number, std::uint64_t sectors) {
    WriteText(disk / name / "partition", std::to_string(number) + "\n");
    WriteText(disk / name / "size", std::to_string(sectors) + "\n");
    WriteText(disk / name / "dev", "8:" + std::to_string(number) + "\n");
  }

  void BuildSataDisk() {
    fs::path sda = Block("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sda", 8192, false, "8:0");
    // The vendor and model are padded with blanks. For sda the expected model is the model text
    // alone and trimmed, while for sdc the vendor is joined in front.
    WriteText(sda / "device" / "vendor", "ATA     \n");
    WriteText(sda / "device" / "model", "Samsung SSD 870 \n");
    SysfsPartition(sda, "sda1", 1, 2048);
    SysfsPartition(sda, "sda2", 2, 1024);
    // The extended container gets a token size of 2 sectors, and the test expects it left out of
    // the partition records.
    SysfsPartition(sda, "sda3", 3, 2);
    SysfsPartition(sda, "sda5", 5, 1024);
    MakeSparseFile(dir / "dev" / "sda", 8192 * 512);
    // Primary table: sda1 bootable at sector 2048 for 2048 sectors, and sda2 at 4096 for 1024. The
    // extended container starts at 5120 and runs 3072 sectors, reaching the disk's end at 8192
    // (5120 + 3072).
    WriteAt(dir / "dev" / "sda", 0,
            TableSector({{0x80, 0x0C, 2048, 2048}, {0x00, 0x83, 4096, 1024}, {0x00, 0x05, 5120, 3072}}));
    // The extended container's own table sits at its first sector, byte 5120 × 512 = 2621440. Its
    // one entry starts 64 sectors into the container, so sda5 runs from 5184 to 6208, inside it.
    WriteAt(dir / "dev" / "sda", 5120 * 512, TableSector({{0x00, 0x83, 64, 1024}}));
    // Partition contents are their own files under dev/. sda1 is formatted there, and its volume
    // is expected with device path dev/sda1.
    MakeSparseFile(dir / "dev" / "sda1", 2048 * 512);
    // -i fixes the volume id, so the test can expect the serial 1234-ABCD.
    MustRun({"mkfs.vfat", "-n", "BOOTVOL", "-i", "1234ABCD", (dir / "dev" / "sda1").string()});
    // sda2 stays all zeros, so no file system is found and its volumeCount is 0.
    MakeSparseFile(dir / "dev" / "sda2", 1024 * 512);
    // No dev/sda5 file is made, so that device cannot be opened. Its label, type and UUID can
    // reach the records only from this udev record, named b plus major:minor.
    WriteText(dir / "udev" / "b8:5", "S:disk/by-label/home\nE:ID_FS_USAGE=filesystem\nE:ID_FS_TYPE=ext4\n"
                                     "E:ID_FS_LABEL=home\nE:ID_FS_UUID=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\n");
  }

  void BuildUsbDevices() {
    // A reader without a card has 0 sectors. The tests expect it dropped, which makes sdc Disk #
    // 1.
    fs::path reader = Block("pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host1/target1:0:0/1:0:0:0", "sdb", 0, true, "8:16");
    WriteText(reader / "device" / "vendor", "Generic \n");
    WriteText(reader / "device" / "model", "SD Card Reader\n");
    fs::path stick = Block("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host2/target2:0:0/2:0:0:0", "sdc", 8192, true, "8:32");
    WriteText(stick / "device" / "vendor", "SanDisk \n");
    WriteText(stick / "device" / "model", "Cruzer Blade\n");
    // The stick's serial comes only from ID_SERIAL_SHORT here. sda has no such record and shows
    // N/A.
    WriteText(dir / "udev" / "b8:32", "E:ID_SERIAL_SHORT=4C530001230508116443\n");
    MakeSparseFile(dir / "dev" / "sdc", 8192 * 512);
    // Formatted with no partition table, so the whole disk is expected as one partition holding
    // one volume.
    MustRun({"mkfs.vfat", "-n", "STICK", (dir / "dev" / "sdc").string()});
  }

  void BuildVirtualDevices() {
    Block("pci0000:00/0000:00:1f.2/ata2/host3/target3:0:0/3:0:0:0", "sr0", 1433600, true, "11:0");
    Block("platform/floppy.0", "fd0", 2880, true, "2:0");
    Block("virtual", "ram0", 8192, false, "1:0");
    Block("virtual", "zram0", 8192, false, "252:0");
    Block("virtual", "loop0", 0, false, "7:0");
    // loop1 is the only one of these given a file under dev/. Its backing_file text is expected
    // back as the disk's model.
    fs::path loop1 = Block("virtual", "loop1", 2048, false, "7:1");
    WriteText(loop1 / "loop" / "backing_file", "/srv/images/card.img\n");
    MakeSparseFile(dir / "dev" / "loop1", 2048 * 512);
  }

  // Device path as discovery reports it: devRoot joined with the kernel name.
  std::string Dev(const std::string& name) const { return paths.devRoot + "/" + name; }

  TempDir dir;
  fs::path mountPoint;
  platform::DriveDiscoveryPaths paths;
};

TEST_F(DriveFixture, ListsDisksPartitionsAndVolumes) {
  DRIVERECORDS records;
  DiscoverDrives(records, paths);
  ASSERT_EQ(records.disks.size(), 3u);  // sda, sdc, loop1: the reader without a card moved sdc up

  const PHYSICALMEDIA& sda = records.disks[0];
  // MB here means 1024 × 1024 bytes: 4194304 / 1048576 = 4.00.
  EXPECT_EQ(U8(sda.name), "Disk # 0 (4.00 MB)");
  EXPECT_EQ(sda.devicePath, Dev("sda"));
  EXPECT_EQ(U8(sda.size), "4194304");
  EXPECT_EQ(U8(sda.model), "Samsung SSD 870");
  EXPECT_EQ(U8(sda.interfaceType), "IDE");
  EXPECT_EQ(U8(sda.mediaType), "Fixed hard disk media");
  EXPECT_EQ(U8(sda.serialNumber), "N/A");
  // 255 heads is expected for this disk, and the NVMe test below relies on the same figure for its
  // cylinders.
  EXPECT_EQ(U8(sda.totalHeads), "255");
  EXPECT_EQ(U8(sda.partitions), "3");
  EXPECT_EQ(sda.partitionCount, 3);  // the extended container is not listed

  // Four partitions in all: sda1, sda2, sda5 and sdc's whole-disk entry, since loop1 has none.
  ASSERT_EQ(records.partitions.size(), 4u);
  const PHYSICALMEDIAPARTITION& sda1 = records.partitions[0];
  EXPECT_EQ(U8(sda1.name), Dev("sda1") + " (1.00 MB)");
  EXPECT_EQ(U8(sda1.boot), "Yes");
  EXPECT_EQ(U8(sda1.type), "FAT32");
  EXPECT_EQ(U8(sda1.primary), "Yes");
  EXPECT_EQ(sda1.volumeCount, 1);
  const PHYSICALMEDIAPARTITION& sda2 = records.partitions[1];
  EXPECT_EQ(U8(sda2.boot), "No");
  EXPECT_EQ(U8(sda2.type), "Linux");
  EXPECT_EQ(U8(sda2.primary), "Yes");
  EXPECT_EQ(sda2.volumeCount, 0);
  // Index 2 is sda5: the logical partition follows the primaries, and the extended container takes
  // no slot.
  const PHYSICALMEDIAPARTITION& sda5 = records.partitions[2];
  EXPECT_EQ(sda5.devicePath, Dev("sda5"));
  EXPECT_EQ(U8(sda5.primary), "No");
  EXPECT_EQ(U8(sda5.type), "Linux");
  EXPECT_EQ(sda5.volumeCount, 1);

  // Three volumes: sda1's FAT, sda5's ext4 from udev, and the stick's FAT.
  ASSERT_EQ(records.volumes.size(), 3u);
  const PARTITIONLOGICALVOLUMES& boot = records.volumes[0];
  EXPECT_EQ(U8(boot.name), Dev("sda1") + " (1.00 MB)");
  EXPECT_EQ(boot.devicePath, Dev("sda1"));
  EXPECT_EQ(U8(boot.volumeName), "BOOTVOL");
  EXPECT_EQ(U8(boot.fileSystem), "vfat");
  // The 32-bit id given to mkfs.vfat -i, split into two groups of four hex digits.
  EXPECT_EQ(U8(boot.serialNumber), "1234-ABCD");
  // The backslash form N\A is used for volume fields, unlike the N/A of the disk serial.
  EXPECT_EQ(U8(boot.freeSpace), "N\\A");  // not mounted
  EXPECT_EQ(U8(boot.blockSize), "N\\A");
  // The fixed disk's volume gets 3, against 2 for the removable stick below.
  EXPECT_EQ(boot.driveType, 3);
  const PARTITIONLOGICALVOLUMES& home = records.volumes[1];  // known only to udev
  EXPECT_EQ(U8(home.volumeName), "home");
  EXPECT_EQ(U8(home.fileSystem), "ext4");
  EXPECT_EQ(U8(home.serialNumber), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
}

TEST_F(DriveFixture, StickWithoutPartitionTableHasOneWholeDiskPartition) {
  DRIVERECORDS records;
  DiscoverDrives(records, paths);
  ASSERT_EQ(records.disks.size(), 3u);
  // Index 1 is sdc because sdb, with no card, was dropped.
  const PHYSICALMEDIA& stick = records.disks[1];
  EXPECT_EQ(U8(stick.name), "Disk # 1 (4.00 MB)");
  EXPECT_EQ(stick.devicePath, Dev("sdc"));
  // The vendor and model are joined with one blank, each trimmed of its padding.
  EXPECT_EQ(U8(stick.model), "SanDisk Cruzer Blade");
  EXPECT_EQ(U8(stick.interfaceType), "USB");
  EXPECT_EQ(U8(stick.mediaType), "Removable Media");
  EXPECT_EQ(U8(stick.serialNumber), "4C530001230508116443");
  ASSERT_EQ(stick.partitionCount, 1);

  // PartitionsOfDisk gives disk 1's range within records.partitions, and first indexes that
  // vector.
  RecordRange partitions = PartitionsOfDisk(records, 1);
  const PHYSICALMEDIAPARTITION& whole = records.partitions.at(partitions.first);
  // The whole-disk partition carries the disk's own device path and size.
  EXPECT_EQ(whole.devicePath, Dev("sdc"));
  EXPECT_EQ(U8(whole.size), "4194304");
  ASSERT_EQ(whole.volumeCount, 1);
  const PARTITIONLOGICALVOLUMES& volume = records.volumes.at(VolumesOfPartition(records, partitions.first).first);
  EXPECT_EQ(U8(volume.volumeName), "STICK");
  EXPECT_EQ(U8(volume.fileSystem), "vfat");
  EXPECT_EQ(volume.driveType, 2);
  // Mounted (the mount table escapes the blank in its folder): free space is known.
  EXPECT_NE(U8(volume.freeSpace), "N\\A");
  // The mount point's figures are read directly, to compare with what discovery found there.
  struct statvfs facts {};
  ASSERT_EQ(::statvfs(mountPoint.c_str(), &facts), 0);
  // blockSize is expected to be the fragment size f_frsize as SizeRuleText formats it.
  EXPECT_EQ(volume.blockSize, SizeRuleText(static_cast<std::int64_t>(facts.f_frsize)));
  // Free as df shows it: without the blocks kept back for root (other work on
  // the machine may write a little between the two looks).
  const std::optional<platform::linux_block::SpaceFacts> space = platform::linux_block::SpaceOf(mountPoint.string());
  ASSERT_TRUE(space.has_value());
  // f_bavail × f_frsize is the number of blocks free to unprivileged users times their size.
  const auto available = static_cast<double>(facts.f_bavail) * static_cast<double>(facts.f_frsize);
  EXPECT_NEAR(static_cast<double>(space->freeBytes), available, 64.0 * 1024 * 1024);

  const PHYSICALMEDIA& loop = records.disks[2];
  EXPECT_EQ(U8(loop.name), "Disk # 2 (1.00 MB)");
  // A loop device's model is the path of its backing file.
  EXPECT_EQ(U8(loop.model), "/srv/images/card.img");
  EXPECT_EQ(loop.partitionCount, 0);  // no file system, no table
}

TEST_F(DriveFixture, LoneDigitNamesTheNthDisk) {
  // Disk numbers follow the same order and exclusions as records.disks, so 1 is sdc, not sdb.
  EXPECT_EQ(PhysicalDiskPath(0, paths), Dev("sda"));
  EXPECT_EQ(PhysicalDiskPath(1, paths), Dev("sdc"));
  EXPECT_EQ(PhysicalDiskPath(2, paths), Dev("loop1"));
  // Numbers past the last disk, and negative numbers, give no path.
  EXPECT_EQ(PhysicalDiskPath(3, paths), std::nullopt);
  EXPECT_EQ(PhysicalDiskPath(-1, paths), std::nullopt);
}

// With no sysfs folder and no mount table, discovery is expected to give no disks. devRoot and
// udevDataRoot keep their defaults here.
TEST(DriveDiscovery, MissingSysfsGivesNoDrives) {
  TempDir dir;
  platform::DriveDiscoveryPaths paths;
  paths.sysRoot = (dir / "nothing").string();
  paths.mountTable = (dir / "no-mounts").string();
  DRIVERECORDS records;
  DiscoverDrives(records, paths);
  EXPECT_TRUE(records.disks.empty());
  EXPECT_EQ(PhysicalDiskPath(0, paths), std::nullopt);
}

// The controller-named node nvme0c0n1 carries hidden = 1 and is expected to be left out, while
// nvme0n1 is listed.
TEST(DriveDiscovery, NvmeNamespaceListedAndItsHiddenPathLeftOut) {
  TempDir dir;
  platform::DriveDiscoveryPaths paths;
  paths.sysRoot = (dir / "sys").string();
  paths.devRoot = (dir / "dev").string();
  paths.mountTable = (dir / "mounts").string();
  std::string controller = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
  fs::path visible = MakeBlockDevice(dir / "sys", controller, "nvme0n1", 2097152, false, "259:0");
  // The model and serial have blanks at either end, which are trimmed in the records.
  WriteText(visible / "device" / "model", "Fast NVMe 1TB  \n");
  WriteText(visible / "device" / "serial", "  S4EWNX0R123456\n");
  fs::path hidden = MakeBlockDevice(dir / "sys", controller, "nvme0c0n1", 2097152, false, "259:1");
  WriteText(hidden / "hidden", "1\n");
  DRIVERECORDS records;
  DiscoverDrives(records, paths);
  ASSERT_EQ(records.disks.size(), 1u);
  // 2097152 sectors × 512 = 1073741824 bytes, which is 1.00 GB at 1024³ bytes to the GB.
  EXPECT_EQ(U8(records.disks[0].name), "Disk # 0 (1.00 GB)");
  EXPECT_EQ(records.disks[0].devicePath, paths.devRoot + "/nvme0n1");
  EXPECT_EQ(U8(records.disks[0].interfaceType), "NVMe");
  EXPECT_EQ(U8(records.disks[0].model), "Fast NVMe 1TB");
  EXPECT_EQ(U8(records.disks[0].serialNumber), "S4EWNX0R123456");
  EXPECT_EQ(U8(records.disks[0].totalCylinders), "130");  // 2097152 sectors over 255 heads of 63
  // 130 × 255 × 63 = 2088450, so totalSectors counts only whole cylinders, and the 8702 sectors
  // past the last one are not counted.
  EXPECT_EQ(U8(records.disks[0].totalSectors), "2088450");
}

TEST(DriveDiscovery, PartitionEntryFromUdevWhenTheDiskIsClosedToUs) {
  using platform::linux_block::PartitionEntryFromUdev;
  // dos scheme, type 0xc and flags 0x80 are expected to give a bootable FAT32 entry, and number 1
  // makes it primary.
  auto dos = PartitionEntryFromUdev({{"ID_PART_ENTRY_SCHEME", "dos"}, {"ID_PART_ENTRY_TYPE", "0xc"},
                                     {"ID_PART_ENTRY_FLAGS", "0x80"}, {"ID_PART_ENTRY_NUMBER", "1"}});
  ASSERT_TRUE(dos);
  EXPECT_TRUE(dos->boot && dos->primary && !dos->extended);
  EXPECT_EQ(dos->type, "FAT32");
  // Number 5 lies past the four primary slots and has no flags, so the entry is neither primary
  // nor bootable.
  auto logical = PartitionEntryFromUdev({{"ID_PART_ENTRY_SCHEME", "dos"}, {"ID_PART_ENTRY_TYPE", "0x83"},
                                         {"ID_PART_ENTRY_NUMBER", "5"}});
  ASSERT_TRUE(logical);
  EXPECT_FALSE(logical->primary || logical->boot);
  // A GPT entry is expected to be primary. Flags 0x4 give boot, and the type GUID is given its
  // name.
  auto gpt = PartitionEntryFromUdev({{"ID_PART_ENTRY_SCHEME", "gpt"},
                                     {"ID_PART_ENTRY_TYPE", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
                                     {"ID_PART_ENTRY_FLAGS", "0x4"}});
  ASSERT_TRUE(gpt);
  EXPECT_TRUE(gpt->boot && gpt->primary);
  EXPECT_EQ(gpt->type, "GPT: Basic Data");
  // Without any ID_PART_ENTRY_* property there is no entry.
  EXPECT_FALSE(PartitionEntryFromUdev({{"ID_FS_TYPE", "vfat"}}));
}

// Detaches the loop device however the test ends.
class LoopDevice {
 public:
  explicit LoopDevice(const fs::path& image) {
    // losetup -f --show attaches the image to a free loop device and prints its path. Only the
    // first line is kept, without its newline; on failure path_ stays empty.
    ToolResult result = RunTool({"losetup", "-f", "--show", image.string()});
    if (result.status == 0) path_ = result.output.substr(0, result.output.find('\n'));
  }
  ~LoopDevice() {
    // Detaches only when attaching succeeded, so a failed attach runs no second losetup.
    if (!path_.empty()) RunTool({"losetup", "-d", path_});
  }
  // Not copyable, so only one object ever detaches a given device.
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A card formatted as FAT and as exFAT is discovered as a disk with one
// volume, named as libblkid names its file system, and the volume the wizard
// would offer opens as that file system.
TEST(DriveDiscoveryOnThisMachine, FindsALoopDeviceHoldingFatOrExfat) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  struct Card {
    std::vector<std::string> format;  // the image's path is added
    const char* blkidName;
    const char* engineName;  // what the engine opens it as; null where it is not asked (FAT12)
    const char* serial;
  };
  // The vfat card gets a fixed id so its serial can be checked. No serial is expected for exFAT,
  // and only exFAT is opened through the engine.
  const Card cards[] = {
      {{"mkfs.vfat", "-n", "LOOPVOL", "-i", "DEADBEEF"}, "vfat", nullptr, "DEAD-BEEF"},
      {{"mkfs.exfat", "-L", "LOOPVOL"}, "exfat", "exFAT", nullptr},
  };
  for (const Card& card : cards) {
    // GTEST_SKIP returns from the whole test, so a missing mkfs.exfat skips the rest after the
    // vfat card has already been checked.
    if (!HaveTool("losetup") || !HaveTool(card.format[0])) {
      GTEST_SKIP() << "losetup or " << card.format[0] << " is not installed";
    }
    TempDir dir;
    fs::path image = dir / "card.img";
    // 8 << 20 = 8388608 bytes, the size and the 8.00 MB expected below.
    MakeSparseFile(image, 8 << 20);
    std::vector<std::string> format = card.format;
    format.push_back(image.string());
    MustRun(format);
    LoopDevice loop(image);
    if (loop.path().empty()) GTEST_SKIP() << "no loop device could be attached here";

    DRIVERECORDS records;
    // No paths are given, so this machine is searched. The new loop device is found among its
    // disks by device path, and index stays at the end when it is absent.
    DiscoverDrives(records);
    std::size_t index = records.disks.size();
    for (std::size_t i = 0; i < records.disks.size(); ++i) {
      if (records.disks[i].devicePath == loop.path()) index = i;
    }
    ASSERT_LT(index, records.disks.size()) << loop.path() << " was not discovered";
    const PHYSICALMEDIA& disk = records.disks[index];
    // The number in the name is the loop device's position among all of this machine's disks.
    EXPECT_EQ(U8(disk.name), "Disk # " + std::to_string(index) + " (8.00 MB)");
    EXPECT_EQ(U8(disk.size), "8388608");
    EXPECT_EQ(U8(disk.model), image.string());
    ASSERT_EQ(disk.partitionCount, 1);
    RecordRange partitions = PartitionsOfDisk(records, index);
    ASSERT_EQ(records.partitions.at(partitions.first).volumeCount, 1);
    const PARTITIONLOGICALVOLUMES& volume = records.volumes.at(VolumesOfPartition(records, partitions.first).first);
    EXPECT_EQ(volume.devicePath, loop.path());
    EXPECT_EQ(U8(volume.volumeName), "LOOPVOL");
    EXPECT_EQ(U8(volume.fileSystem), card.blkidName);
    if (card.serial != nullptr) {
      EXPECT_EQ(U8(volume.serialNumber), card.serial);
    }
    EXPECT_EQ(PhysicalDiskPath(static_cast<int>(index)), loop.path());
    // For the vfat card, which has no engineName, the engine is not asked to open it.
    if (card.engineName == nullptr) continue;
    platform::OpenResult opened = platform::OpenSourceDevice(volume.devicePath);
    ASSERT_NE(opened.device, nullptr);
    // The unique device becomes shared for SourceView, and the engine must recognise a file system
    // at offset 0 whose driver name is engineName.
    const std::unique_ptr<Volume> recognised =
        OpenVolumeAt(SourceView(std::shared_ptr<platform::SourceDevice>(std::move(opened.device))), 0);
    ASSERT_NE(recognised, nullptr) << card.blkidName;
    EXPECT_STREQ(recognised->Driver()->Name(), card.engineName);
  }
}

}  // namespace

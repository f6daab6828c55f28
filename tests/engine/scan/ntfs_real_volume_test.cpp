// Real NTFS volumes: made by mkntfs, filled and partly emptied through an
// ntfs-3g mount, then scanned. The Sleuth Kit's fls, run on the same image,
// is the independent judge of which deleted files must come back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/scan/attribute_walk.h"
#include "engine/scan/lznt1.h"
#include "engine/scan/ntfs_record.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/scan/run_list.h"
#include "engine/session/session.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/volume_info.h"
#include "engine/volume/wide_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

// One listed file or stream: its path from the volume root, its byte size and its record number.
// Ordering by all three lets multisets compare the scanner's listing with fls, where one record
// can appear once per data stream.
struct FoundFile {
  std::string path;
  std::uint64_t size;
  std::uint32_t record;
  bool operator<(const FoundFile& o) const { return std::tie(path, size, record) < std::tie(o.path, o.size, o.record); }
};

// The stream object is a temporary, so the file is created or truncated, written and closed before
// the call returns.
void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Appends whole copies of piece until at least bytes characters exist, then cuts to exactly bytes.
// For example, Repeat("ab", 5) gives "ababa", and a bytes of 0 gives an empty string.
std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += piece;
  s.resize(bytes);
  return s;
}

// Grows two files in turn, flushing after every step, so their clusters interleave.
void GrowInTurns(const fs::path& a, const fs::path& b, int steps) {
  // Plain descriptors are used so that fsync can push each 4096-byte block to disk before the
  // other file grows.
  int fa = ::open(a.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int fb = ::open(b.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string block(4096, 'f');
  // With 300 steps, each file ends at 300 * 4096 = 1,228,800 bytes, allocated in alternation with
  // the other.
  for (int i = 0; i < steps; ++i) {
    ASSERT_EQ(::write(fa, block.data(), block.size()), 4096);
    ::fsync(fa);
    ASSERT_EQ(::write(fb, block.data(), block.size()), 4096);
    ::fsync(fb);
  }
  ::close(fa);
  ::close(fb);
}

// Stream i holds 180 + 9*i bytes, so stream 0 has 180 and stream 11 has 279. Every stream
// therefore has a different size, and the per-record size multisets compared against istat stay
// distinguishable.
std::string ManyStream(int i) { return Repeat("stream " + std::to_string(i) + " ", 180 + 9 * std::size_t(i)); }

// One volume serves every test of the suite: making it is the slow part.
class NtfsRealVolumeTest : public ::testing::Test {
 protected:
  // A missing tool, a missing /dev/fuse or a failed mount stores skipReason and returns, so every
  // test skips instead of failing. ready becomes true only after filling, deleting and a
  // successful unmount. The unmount has to come last so that ntfs-3g's writes are in the image
  // before the scanner and fls read it.
  static void SetUpTestSuite() {
    for (const char* tool : {"mkntfs", "ntfs-3g", "fls", "istat", "umount"}) {
      if (!HaveTool(tool)) {
        skipReason = std::string(tool) + " is not installed (packages ntfs-3g, sleuthkit)";
        return;
      }
    }
    if (!fs::exists("/dev/fuse")) {
      skipReason = "FUSE is not available here (/dev/fuse is missing)";
      return;
    }
    // Owned by the suite through this raw pointer and deleted in TearDownTestSuite.
    dir = new TempDir();
    image = *dir / "volume.img";
    mountPoint = *dir / "mnt";
    fs::create_directory(mountPoint);
    // 24 << 20 makes a 24 MiB image.
    MakeSparseFile(image, 24 << 20);
    // -F lets mkntfs format a regular file rather than a device, and -Q skips zeroing the volume.
    MustRun({"mkntfs", "-F", "-Q", image.string()});
    // streams_interface=xattr exposes named data streams as user.* extended attributes, which Fill
    // writes with setxattr. The compression option allows files in a compressed folder to be
    // stored compressed.
    ToolResult mounted = RunTool({"ntfs-3g", "-o", "streams_interface=xattr,compression", image.string(), mountPoint.string()});
    if (mounted.status != 0) {
      skipReason = "ntfs-3g cannot mount here (needs root and FUSE): " + mounted.output;
      return;
    }
    Fill();
    DeleteSome();
    ready = RunTool({"umount", mountPoint.string()}).status == 0;
  }
  static void TearDownTestSuite() {
    // If setup stopped after the mount, the volume may still be mounted; it is unmounted before
    // its directory is deleted, and the result is ignored.
    if (!ready && dir != nullptr) RunTool({"umount", mountPoint.string()});
    delete dir;
    dir = nullptr;
  }
  // Every test starts from a fresh engine and a new scan of the same unchanged image.
  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    ASSERT_TRUE(ready) << "the test volume could not be made";
    ResetEngine();
    Scan();
  }
  void TearDown() override { ResetEngine(); }

  // Creates the live files and the files that DeleteSome will remove. They cover a three-level
  // folder, small files of 600 to 900 bytes, named streams, a compressed folder, a sparse file,
  // interleaved clusters, non-Latin names and a record with many streams.
  static void Fill() {
    const fs::path m = mountPoint;
    fs::create_directories(m / "top/mid/deep");
    fs::create_directories(m / "keep");
    fs::create_directories(m / "packed");
    fs::create_directories(m / "trash/sub");
    WriteFile(m / "top/mid/deep/deep.txt", Repeat("deep ", 3000));
    WriteFile(m / "top/mid/live.txt", "still here");
    for (int size : {600, 680, 700, 720, 800, 900}) {
      WriteFile(m / "keep" / ("near-" + std::to_string(size) + ".bin"), Repeat("r", size));
    }
    WriteFile(m / "keep/live-stays.txt", "live");
    WriteFile(m / "keep/streamed.txt", Repeat("main stream ", 400));
    std::string stream = Repeat("side stream ", 200);
    // Through the xattr interface, user.side becomes a named data stream of 2400 bytes on the
    // file.
    ASSERT_EQ(::setxattr((m / "keep/streamed.txt").c_str(), "user.side", stream.data(), stream.size(), 0), 0);
    const unsigned char compressedFlag[4] = {0x00, 0x00, 0x08, 0x00};  // FILE_ATTRIBUTE_COMPRESSED, big-endian
    // The flag is set on the folder before compressed.txt is created inside it, so that the new
    // file is written compressed.
    ASSERT_EQ(::setxattr((m / "packed").c_str(), "system.ntfs_attrib_be", compressedFlag, 4, 0), 0);
    WriteFile(m / "packed/compressed.txt", compressedText);
    {
      std::ofstream sparse(m / "keep/sparse.bin", std::ios::binary);
      // Seeking 3,000,000 bytes before writing leaves a hole, so the file ends at 3,000,020 bytes
      // with only its last 20 bytes written.
      sparse.seekp(3'000'000);
      sparse << "end of a sparse file";
    }
    GrowInTurns(m / "keep/fragmented-a.bin", m / "keep/fragmented-b.bin", 300);
    for (const char* name : {"Ελληνικά.txt", "Кириллица.doc", "日本語のファイル.txt", "emoji 😀 name.txt", "עברית.txt"}) {
      WriteFile(m / "keep" / name, Repeat(name, 2000));
    }
    // So many streams that the record needs an attribute list and moves its
    // name and some streams to extension records.
    WriteFile(m / "keep/many-streams.txt", Repeat("main data ", 1000));
    // Twelve streams, user.s100 to user.s111, with sizes from 180 to 279 bytes.
    for (int i = 0; i < 12; ++i) {
      std::string value = ManyStream(i);
      std::string name = "user.s" + std::to_string(100 + i);
      ASSERT_EQ(::setxattr((m / "keep/many-streams.txt").c_str(), name.c_str(), value.data(), value.size(), 0), 0);
    }
    WriteFile(m / "trash/one.txt", Repeat("one", 5000));
    WriteFile(m / "trash/sub/two.txt", Repeat("two", 50));
  }

  // Deletions go through the mount so that ntfs-3g frees the records itself. near-680, near-720,
  // near-900, live-stays, fragmented-b, Кириллица.doc, עברית.txt and top/mid/live.txt stay live.
  static void DeleteSome() {
    const fs::path m = mountPoint;
    fs::remove_all(m / "top/mid/deep");
    fs::remove_all(m / "trash");
    for (const char* name : {"near-600.bin", "near-700.bin", "near-800.bin", "streamed.txt", "sparse.bin", "many-streams.txt",
                             "fragmented-a.bin", "Ελληνικά.txt", "日本語のファイル.txt", "emoji 😀 name.txt"}) {
      fs::remove(m / "keep" / name);
    }
    fs::remove(m / "packed/compressed.txt");
  }

  // Opens the image as source 0, then builds the root, the index and the scan job in the order
  // ScanNtfs needs. Orphans are attached and the tree is pruned only after the scan has filled the
  // index.
  void Scan() {
    ASSERT_EQ(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string())), 1);
    session.runFlag = 1;
    OPERATION operation = SessionOperation();
    session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    SCANJOB job(*session.volume, operation, session.itemRoot);
    StartIndex(job.index, session.itemRoot);
    ASSERT_EQ(ScanNtfs(job), 1);
    AttachOrphans(job.index);
    PruneTree(session.itemRoot);
  }

  // Walks the tree depth first with an explicit stack, joining names with "/". Folders only extend
  // paths. Every other node becomes one entry under its id, including a stream node that carries
  // its file's name.
  std::multiset<FoundFile> OurFiles() {
    std::multiset<FoundFile> files;
    std::vector<std::pair<const NODE*, std::string>> pending{{session.itemRoot, ""}};
    while (!pending.empty()) {
      auto [folder, prefix] = pending.back();
      pending.pop_back();
      for (const NODE* c = folder->child; c != nullptr; c = c->next) {
        std::string path = prefix + Utf16ToUtf8(c->name);
        if (c->IsFolder()) {
          pending.emplace_back(c, path + "/");
        } else {
          files.insert({path, c->size, c->id});
        }
      }
    }
    return files;
  }

  // Deleted files fls lists with a name, a size and their own record, a named
  // stream under its file's name.
  std::multiset<FoundFile> FlsDeletedFiles() {
    std::multiset<FoundFile> files;
    // -r recurses, -d lists deleted entries only, -p prints full paths, and -l adds the long
    // fields that include the size.
    std::istringstream lines(MustRun({"fls", "-r", "-d", "-p", "-l", image.string()}));
    // Matches deleted entries of type r/r or -/r. It captures the record number before the first
    // dash of the address and the path, skips four tab-separated fields, and takes the next field
    // as the size.
    std::regex pattern(R"(^[-r]/r \* (\d+)-\d+-\d+:\t([^\t]+)\t(?:[^\t]*\t){4}(\d+)\t)");
    std::string line;
    for (std::smatch m; std::getline(lines, line);) {
      if (!std::regex_search(line, m, pattern)) continue;
      std::string path = m[2].str();
      // Reallocated names and entries found only under $OrphanFiles are dropped; rfind with
      // position 0 acts as a prefix test.
      if (path.find("(realloc)") != std::string::npos || path.rfind("$OrphanFiles", 0) == 0) continue;
      if (std::stoull(m[3].str()) == 0) continue;
      std::size_t colon = path.rfind(':');
      // A colon after the last slash marks a named stream, so "keep/streamed.txt:side" is cut to
      // "keep/streamed.txt", the name the scanner gives stream nodes. A colon followed by a later
      // slash belongs to a folder name and is kept.
      if (colon != std::string::npos && path.find('/', colon) == std::string::npos) path.resize(colon);
      files.insert({path, std::stoull(m[3].str()), static_cast<std::uint32_t>(std::stoul(m[1].str()))});
    }
    return files;
  }

  std::set<std::uint32_t> FlsLiveRecords() {
    std::set<std::uint32_t> records;
    // -u lists undeleted entries only, and just regular files (r/r) are taken, by the number
    // before the first dash.
    std::istringstream lines(MustRun({"fls", "-r", "-u", "-p", image.string()}));
    std::regex pattern(R"(^r/r (\d+)-)");
    std::string line;
    for (std::smatch m; std::getline(lines, line);) {
      if (std::regex_search(line, m, pattern)) records.insert(static_cast<std::uint32_t>(std::stoul(m[1].str())));
    }
    return records;
  }

  // Sizes of the data streams istat lists for a record.
  std::multiset<std::uint64_t> IstatDataSizes(std::uint32_t record) {
    std::multiset<std::uint64_t> sizes;
    std::istringstream lines(MustRun({"istat", image.string(), std::to_string(record)}));
    // Matches $DATA attributes of type 128. The pattern catches both resident and non-resident
    // lines, because "Resident" also occurs inside "Non-Resident".
    std::regex pattern(R"(^Type: \$DATA \(128-\d+\).*Resident\s+size: (\d+))");
    std::string line;
    for (std::smatch m; std::getline(lines, line);) {
      if (std::regex_search(line, m, pattern)) sizes.insert(std::stoull(m[1].str()));
    }
    return sizes;
  }

  // These statics are shared by the suite setup and every test, since the volume is built only
  // once.
  static inline TempDir* dir = nullptr;
  static inline fs::path image;
  static inline fs::path mountPoint;
  static inline bool ready = false;
  static inline std::string skipReason;
  static inline const std::string compressedText =
      Repeat("compressible text, line after line. ", 60000 / 36 + 1).substr(0, 60000);
};

TEST_F(NtfsRealVolumeTest, ListsEveryDeletedFileThatFlsLists) {
  std::multiset<FoundFile> ours = OurFiles();
  std::multiset<FoundFile> expected = FlsDeletedFiles();
  // Fourteen is the least number of deleted entries the fixture leaves for fls to list.
  ASSERT_GE(expected.size(), 14u) << "the fixture did not leave the deleted files it should";
  for (const FoundFile& f : expected) {
    // Each entry fls lists must occur exactly as many times in the scan; the scan may also list
    // entries that fls does not.
    EXPECT_EQ(ours.count(f), expected.count(f)) << f.path << " size " << f.size << " record " << f.record;
  }
  std::set<std::uint32_t> live = FlsLiveRecords();
  // No recovered record may belong to a file that is still live.
  for (const FoundFile& f : ours) EXPECT_EQ(live.count(f.record), 0u) << "live file in the result: " << f.path;
  // ntfs-3g takes the file name (and the last listed stream) out of the
  // extension records when it deletes such a file, so it comes back nameless;
  // istat, following the same attribute list, says which streams remain.
  std::map<std::uint32_t, std::multiset<std::uint64_t>> streamsByRecord;
  for (const FoundFile& f : ours) streamsByRecord[f.record].insert(f.size);
  // The record with the most entries should be many-streams.txt's. Its sizes must match istat's
  // for the same record, since the name is not available to match on.
  auto many = std::max_element(streamsByRecord.begin(), streamsByRecord.end(),
                               [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  ASSERT_NE(many, streamsByRecord.end());
  EXPECT_GE(many->second.size(), 10u);
  EXPECT_EQ(many->second, IstatDataSizes(many->first));
  // These deleted files must come back under their full paths, not only by record number.
  for (const char* name : {"keep/streamed.txt", "keep/emoji 😀 name.txt", "top/mid/deep/deep.txt", "trash/sub/two.txt"}) {
    EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&](const FoundFile& f) { return f.path == name; })) << name;
  }
}

// The compressed file's record, found through its location, decodes to the
// text that was written.
TEST_F(NtfsRealVolumeTest, CompressedFileDecompressesToItsText) {
  // Only the root's direct children are searched, and compressed.txt must be the first child of
  // packed.
  const NODE* packed = session.itemRoot->child;
  while (packed != nullptr && packed->name != u"packed") packed = packed->next;
  ASSERT_NE(packed, nullptr);
  const NODE* file = packed->child;
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->name, u"compressed.txt");
  ASSERT_NE(file->locations, nullptr);
  const VOLUMEINFO v = SessionVolumeInfo();
  // The record length comes from the volume geometry, and the read starts at the record's first
  // sector.
  std::vector<std::uint8_t> record(FileRecordBytes(session.volume->Geometry()));
  ASSERT_TRUE(session.volume->ReadSectors(record, file->locations->firstSector).Clean());
  ASSERT_EQ(CheckFileRecord(record), 1);
  // Walking starts at the stored attribute offset, so the first attribute returned is the data
  // attribute itself.
  AttributeWalk walk(record, file->locations->attributeOffset);
  std::optional<ATTRIBUTEVIEW> data = walk.Next();
  ASSERT_TRUE(data && data->type == ATTR_DATA && IsNonResident(*data));
  ASSERT_EQ(AttributeFlags(*data) & ATTRIBUTE_COMPRESSED, ATTRIBUTE_COMPRESSED);
  RUN* runs = nullptr;
  DecodeRunList(data->bytes, RunListOffset(*data).value(), &runs);
  ASSERT_NE(runs, nullptr);
  ASSERT_NE(runs->lcn, 0);
  // Cluster size is bytes per sector times sectors per cluster; for example, 512 * 8 gives 4096.
  const std::size_t clusterBytes = std::size_t{v.bytesPerSector} * v.sectorsPerCluster;
  std::vector<std::uint8_t> raw(std::size_t{runs->clusterCount} * clusterBytes);
  // A logical cluster number times sectors per cluster gives the first sector of the run.
  ASSERT_TRUE(session.volume->ReadSectors(raw, static_cast<std::uint64_t>(runs->lcn) * v.sectorsPerCluster).Clean());
  // A compression unit is 2^CompressionUnit clusters; for example, a value of 4 with 4096-byte
  // clusters gives 65,536 bytes.
  const std::size_t unitBytes = (std::size_t{1} << CompressionUnit(*data)) * clusterBytes;
  std::vector<std::uint8_t> plain(unitBytes);
  // Only the first run is read and decompressed, which is enough while the text fits within that
  // run and one unit.
  std::size_t produced = DecompressLznt1(raw, plain);
  FreeRunList(&runs);
  ASSERT_GE(produced, compressedText.size());
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(compressedText.size())), compressedText);
}

}  // namespace

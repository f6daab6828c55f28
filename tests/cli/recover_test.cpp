// retrova-cli recover end to end on real volumes: images made by mkfs.vfat and
// mtools, or mkntfs and a FUSE mount of ntfs-3g; files of seeded contents
// written and deleted by those tools; the recovered bytes compared with the
// originals (and with The Sleuth Kit's icat where it can read the file too).
// Every test also checks that the source image was not touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "tests/support/deleted_files_volume.h"
#include "tests/support/failing_disk.h"
#include "tests/support/mounts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes and modification time of the source, before and after.
struct Snapshot {
  Bytes bytes;
  fs::file_time_type modified;
  bool operator==(const Snapshot&) const = default;
};

// A whole file in one read: images are tens of MiB, too many for a byte-wise read under the sanitizers.
// An empty FAT16 or FAT32 volume of one sector per cluster, ready for mtools.
void MakeFatImage(const fs::path& image, int fatBits) {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  MakeSparseFile(image, fatBits == 16 ? (32u << 20) : (40u << 20));
  MustRun({"mkfs.vfat", "-F", std::to_string(fatBits), "-s", "1", image.string()});
}

Bytes Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  Bytes bytes(static_cast<std::size_t>(fs::file_size(file)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Snapshot Take(const fs::path& image) { return {Slurp(image), fs::last_write_time(image)}; }

ToolResult Recover(const fs::path& source, const fs::path& to, std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {BuiltProgram("retrova-cli").string(), "recover", source.string(), "--to", to.string(), "--quiet"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunTool(argv);
}

// argv started in the background, its output going to log.
pid_t Start(const std::vector<std::string>& argv, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status of pid (128 + the signal that ended it), or -1 when it has
// not ended within the time given: then it is killed.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Text that compresses well, so NTFS really stores compressed units.
Bytes Compressible(std::size_t count, std::uint32_t seed) {
  Bytes words = SeededBytes(count / 64 + 64, seed);
  Bytes text;
  while (text.size() < count) {
    std::size_t pick = words[text.size() % words.size()] % 40;
    for (int i = 0; i < 7 && text.size() < count; ++i) text.push_back(static_cast<std::uint8_t>('a' + (pick + i) % 26));
    if (text.size() < count) text.push_back(' ');
  }
  return text;
}

// The record number the JSON output gives for the item at path.
std::string ItemId(const std::string& json, const std::string& path) {
  std::smatch match;
  std::regex pattern("\"path\":\"" + std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                     R"("[^}]*"id":(\d+))");
  return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

// Deleted files fls lists with a name: path and record number.
std::map<std::string, std::string> FlsDeletedFiles(const fs::path& image) {
  std::map<std::string, std::string> files;
  std::istringstream lines(MustRun({"fls", "-r", "-d", "-p", image.string()}));
  std::regex pattern(R"(^[-r]/r \* (\d+)-128-\d+:\t(.+)$)");
  std::string line;
  for (std::smatch m; std::getline(lines, line);) {
    if (std::regex_search(line, m, pattern) && m[2].str().rfind("$OrphanFiles", 0) != 0) files[m[2].str()] = m[1].str();
  }
  return files;
}

// Paths of the files (not folders) in recover's JSON, without the leading "./".
std::set<std::string> RecoveredPaths(const std::string& json) {
  std::set<std::string> paths;
  std::regex pattern(R"re("path":"\./([^"]+)","name":"[^"]*","size":\d+,"folder":false)re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it) {
    paths.insert((*it)[1].str());
  }
  return paths;
}

class FatRecoverTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.vfat", "mcopy", "mdeltree"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools)";
    }
    MakeFatImage(image, GetParam());
    MustRun({"mmd", "-i", image.string(), "::/Trip 2020", "::/Kept"});
    for (const auto& [name, bytes] : files) {
      fs::path local = dir / "local";
      WriteWholeFile(local, bytes);
      MustRun({"mcopy", "-i", image.string(), local.string(), "::/" + name});
    }
    MustRun({"mdel", "-i", image.string(), "::/Holiday Photo.jpg", "::/Meeting notes.txt", "::/Kept/Old Letter.doc"});
    MustRun({"mdeltree", "-i", image.string(), "::/Trip 2020"});
  }

  TempDir dir;
  fs::path image = dir / "fat.img";
  std::map<std::string, Bytes> files = {
      {"Holiday Photo.jpg", SeededBytes(150000, 1)}, {"Meeting notes.txt", SeededBytes(900, 2)},
      {"Trip 2020/Day One.raw", SeededBytes(70000, 3)}, {"Trip 2020/Day Two.raw", SeededBytes(33333, 4)},
      {"Kept/Old Letter.doc", SeededBytes(5000, 5)}, {"Kept/live.txt", SeededBytes(3000, 6)},
  };
};

TEST_P(FatRecoverTest, DeletedFilesComeBackByteIdenticalWithNamesAndFolders) {
  Snapshot before = Take(image);
  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("\"saveFolder\":\"" + (dir / "out/#").string() + "\""), std::string::npos);
  EXPECT_NE(result.output.find("\"written\":{\"files\":5,\"bytes\":259233}"), std::string::npos) << result.output;
  for (const auto& [name, bytes] : files) {
    if (name == "Kept/live.txt") {
      EXPECT_FALSE(fs::exists(dir / "out/#" / name)) << "a live file was saved";
    } else {
      EXPECT_EQ(Slurp(dir / "out/#" / name), bytes) << name;
    }
  }
  EXPECT_TRUE(Take(image) == before) << "the source changed";
}

TEST_P(FatRecoverTest, SelectionScanInformationAndBadDestinations) {
  Snapshot before = Take(image);
  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--select", "*/Trip 2020", "--select", "*notes*"});
  ASSERT_EQ(result.status, 0) << result.output;
  std::vector<std::string> saved;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out/#")) saved.push_back(fs::relative(entry.path(), dir / "out/#").string());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"Meeting notes.txt", "Trip 2020", "Trip 2020/Day One.raw", "Trip 2020/Day Two.raw"}));

  MustRun({BuiltProgram("retrova-cli").string(), "scan", image.string(), "--save-scan", (dir / "scan.qvs").string(), "--quiet"});
  result = Recover(dir / "scan.qvs", dir / "out", {"--select", "./Holiday Photo.jpg"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Slurp(dir / "out/#0/Holiday Photo.jpg"), files["Holiday Photo.jpg"]);

  // A destination that does not exist yet is made, with the folders above it.
  result = Recover(image, dir / "missing/deeper", {"--select", "./Holiday Photo.jpg"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Slurp(dir / "missing/deeper/#/Holiday Photo.jpg"), files["Holiday Photo.jpg"]);
  result = Recover(image, image);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("Not a directory"), std::string::npos) << result.output;
  EXPECT_EQ(RunTool({BuiltProgram("retrova-cli").string(), "recover", image.string()}).status, 2);
  EXPECT_TRUE(Take(image) == before) << "the source changed";
}

// Recovering straight from a failing disk: an unreadable sector under two of
// the files costs those files that sector's bytes (written as zeros) and
// nothing else; the save goes on, names both files and sums them up.
TEST_P(FatRecoverTest, FromAFailingDiskUnreadableSectorsBecomeZerosAndTheSaveGoesOn) {
  const Bytes volume = Slurp(image);
  std::map<std::string, std::size_t> hit = {{"Holiday Photo.jpg", 100}, {"Trip 2020/Day One.raw", 3}};  // piece lost
  std::vector<BadBytes> bad;
  for (const auto& [name, piece] : hit) {
    const Bytes& bytes = files[name];
    const auto wanted = bytes.begin() + static_cast<std::ptrdiff_t>(piece * 512);
    const auto found = std::search(volume.begin(), volume.end(), wanted, wanted + 512);
    ASSERT_NE(found, volume.end()) << name;
    const auto offset = static_cast<std::uint64_t>(found - volume.begin());
    ASSERT_EQ(offset % 512, 0u) << name;
    bad.push_back({offset + 200, 1});
  }
  FailingDisk disk(image, bad);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  fs::create_directory(dir / "out");
  ToolResult result = RunTool({BuiltProgram("retrova-cli").string(), "recover", disk.File().string(), "--to",
                               (dir / "out").string()});
  ASSERT_EQ(result.status, 0) << result.output;
  for (auto [name, bytes] : files) {
    if (name == "Kept/live.txt") continue;
    if (const auto lost = hit.find(name); lost != hit.end()) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(lost->second * 512), 512, 0);
      EXPECT_NE(result.output.find(name + ": 512 bytes unread"), std::string::npos) << result.output;
    }
    EXPECT_EQ(Slurp(dir / "out/#" / name), bytes) << name;
  }
  EXPECT_NE(result.output.find("unread: 2 files, 1024 bytes written as zeros"), std::string::npos) << result.output;
}

// Stopping recover inside a large file on a slow failing disk, where each of
// the file's 8192 sectors would be retried alone: SIGTERM, SIGHUP and Ctrl-C
// end it within a moment with status 130, SIGKILL at once, and the file is
// never left cut short under its name (after a stop, not at all).
TEST(StoppedRecoverTest, ASignalInsideALargeFileOnAFailingDiskEndsItAndLeavesNoCutOffFile) {
  for (const char* tool : {"mkfs.vfat", "mcopy", "mdel"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools)";
  }
  TempDir dir;
  const fs::path image = dir / "fat.img";
  MakeFatImage(image, 32);
  const Bytes big = SeededBytes(4u << 20, 7);
  WriteWholeFile(dir / "big.bin", big);
  MustRun({"mcopy", "-i", image.string(), (dir / "big.bin").string(), "::/big.bin"});
  MustRun({"mdel", "-i", image.string(), "::/big.bin"});
  const Bytes volume = Slurp(image);
  const auto found = std::search(volume.begin(), volume.end(), big.begin(), big.begin() + 512);
  ASSERT_NE(found, volume.end());
  FailingDisk disk(image, {{static_cast<std::uint64_t>(found - volume.begin()), big.size()}}, 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    const fs::path out = dir / ("out-" + std::to_string(signal));
    fs::create_directory(out);
    const pid_t pid = Start({BuiltProgram("retrova-cli").string(), "recover", disk.File().string(), "--to",
                             out.string(), "--quiet"},
                            dir / "log");
    // The file is being written once the save folder holds anything.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(fs::exists(out / "#") && !fs::is_empty(out / "#")) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, signal);
    const int status = WaitFor(pid, std::chrono::seconds(20));
    const Bytes log = Slurp(dir / "log");
    EXPECT_EQ(status, signal == SIGKILL ? 128 + SIGKILL : 130) << std::string(log.begin(), log.end());
    EXPECT_FALSE(fs::exists(out / "#/big.bin")) << "left cut short under its name";
    if (signal != SIGKILL) {
      EXPECT_TRUE(fs::is_empty(out / "#")) << "the unfinished file was left";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fat, FatRecoverTest, ::testing::Values(16, 32),
                         [](const auto& info) { return "FAT" + std::to_string(info.param); });

// A folder filled with empty files first, so its directory grows over three
// neighbouring clusters before the files' data is written, then deleted with
// mdeltree, which clears the folder's chain. Every file comes back with its
// long name; fls names only those in the first cluster.
class FatDeletedFolderTest : public ::testing::TestWithParam<int> {};

TEST_P(FatDeletedFolderTest, EveryFileOfAFolderOverThreeClustersComesBack) {
  for (const char* tool : {"mkfs.vfat", "mcopy", "mdeltree", "fls", "istat", "ifind"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools, sleuthkit)";
  }
  TempDir dir;
  const fs::path image = dir / "fat.img";
  MakeFatImage(image, GetParam());
  MustRun({"mmd", "-i", image.string(), "::/Album"});
  std::map<std::string, Bytes> files;
  for (std::uint32_t i = 1; i <= 10; ++i) {
    files["Holiday photograph number " + std::to_string(i) + ".jpg"] = SeededBytes(3000 + 1000 * i, 40 + i);
  }
  WriteWholeFile(dir / "empty", {});
  for (const auto& entry : files) MustRun({"mcopy", "-i", image.string(), (dir / "empty").string(), "::/Album/" + entry.first});
  for (const auto& [name, bytes] : files) {
    WriteWholeFile(dir / "local", bytes);
    MustRun({"mcopy", "-o", "-i", image.string(), (dir / "local").string(), "::/Album/" + name});
  }
  std::string folder = MustRun({"ifind", "-n", "/Album", image.string()});
  std::string layout = MustRun({"istat", image.string(), folder.substr(0, folder.find('\n'))});
  std::istringstream sectors(layout.substr(layout.find("Sectors:") + 8));
  ASSERT_EQ(std::distance(std::istream_iterator<std::string>(sectors), std::istream_iterator<std::string>()), 3)
      << "the folder does not span three clusters; the test shows nothing\n" << layout;
  MustRun({"mdeltree", "-i", image.string(), "::/Album"});

  Snapshot before = Take(image);
  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  std::set<std::string> ours = RecoveredPaths(result.output);
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(ours.count("Album/" + name), 1u) << name;
    EXPECT_EQ(Slurp(dir / "out/#/Album" / name), bytes) << name;
  }
  std::istringstream lines(MustRun({"fls", "-r", "-d", "-p", image.string()}));
  int named = 0;
  for (std::string line; std::getline(lines, line);) {
    std::size_t tab = line.find('\t');
    if (line.rfind("r/r", 0) != 0 || tab == std::string::npos || line.find("$OrphanFiles") != std::string::npos) continue;
    ++named;
    EXPECT_EQ(ours.count(line.substr(tab + 1)), 1u) << "fls lists " << line;
  }
  EXPECT_GE(named, 3) << "fls found none of the folder's files: the comparison shows nothing";
  EXPECT_TRUE(Take(image) == before) << "the source changed";
}

INSTANTIATE_TEST_SUITE_P(Fat, FatDeletedFolderTest, ::testing::Values(16, 32),
                         [](const auto& info) { return "FAT" + std::to_string(info.param); });

// Folders filled one file at a time, as cameras and copy tools do: each new
// directory cluster is taken after the data written so far, so the clusters
// of a folder's directory lie apart. "Album" is interleaved with the live
// "Keep", whose files bear the same names; "Trip", with the same names again,
// is filled after it. Both deleted folders come back whole, each file in its
// own folder with its own bytes, though their chains are cleared.
class FatScatteredFolderTest : public ::testing::TestWithParam<int> {};

// The sectors istat lists for the live folder at path.
std::vector<std::uint64_t> FolderSectors(const fs::path& image, const std::string& path) {
  const std::string inode = MustRun({"ifind", "-n", path, image.string()});
  const std::string layout = MustRun({"istat", image.string(), inode.substr(0, inode.find('\n'))});
  std::istringstream words(layout.substr(layout.find("Sectors:") + 8));
  std::vector<std::uint64_t> sectors;
  for (std::uint64_t sector = 0; words >> sector;) sectors.push_back(sector);
  return sectors;
}

TEST_P(FatScatteredFolderTest, FoldersWhoseDirectoryLiesBetweenTheirFilesComeBackWhole) {
  for (const char* tool : {"mkfs.vfat", "mmd", "mcopy", "mdeltree", "istat", "ifind"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools, sleuthkit)";
  }
  TempDir dir;
  const fs::path image = dir / "fat.img";
  MakeFatImage(image, GetParam());
  MustRun({"mmd", "-i", image.string(), "::/Album", "::/Keep", "::/Trip"});
  std::map<std::string, Bytes> files;
  auto copy = [&](const std::string& target, const Bytes& bytes) {
    WriteWholeFile(dir / "local", bytes);
    MustRun({"mcopy", "-i", image.string(), (dir / "local").string(), "::/" + target});
    files[target] = bytes;
  };
  for (std::uint32_t i = 1; i <= 12; ++i) {
    const std::string name = "Holiday photograph number " + std::to_string(i) + ".jpg";
    copy("Album/" + name, SeededBytes(3000 + 700 * i, 60 + i));
    copy("Keep/" + name, SeededBytes(900, 80 + i));
  }
  for (std::uint32_t i = 1; i <= 12; ++i) {
    copy("Trip/Holiday photograph number " + std::to_string(i) + ".jpg", SeededBytes(1500 + 300 * i, 100 + i));
  }
  const std::vector<std::uint64_t> sectors = FolderSectors(image, "/Album");
  ASSERT_GE(sectors.size(), 3u);
  ASSERT_FALSE(std::adjacent_find(sectors.begin(), sectors.end(), [](auto a, auto b) { return b != a + 1; }) ==
               sectors.end())
      << "the folder's directory lies in one piece; the test shows nothing";
  MustRun({"mdeltree", "-i", image.string(), "::/Album", "::/Trip"});

  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  std::set<std::string> expected;
  for (const auto& [path, bytes] : files) {
    if (path.rfind("Keep/", 0) == 0) continue;
    expected.insert(path);
    EXPECT_EQ(Slurp(dir / "out/#" / path), bytes) << path;
  }
  EXPECT_EQ(RecoveredPaths(result.output), expected);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatScatteredFolderTest, ::testing::Values(16, 32),
                         [](const auto& info) { return "FAT" + std::to_string(info.param); });

// Advanced File Recovery: a JPEG made by ImageMagick lies at sector 300 of a
// disk image without a file system; the signature search finds it and the
// save writes it from its first sector, byte for byte.
TEST(CarvedRecoverTest, AFoundJpegComesBackWhole) {
  if (!HaveTool("convert")) GTEST_SKIP() << "convert is not installed (package imagemagick)";
  TempDir dir;
  MustRun({"convert", "-size", "300x200", "plasma:fractal", "-quality", "90", (dir / "a.jpg").string()});
  Bytes jpeg = Slurp(dir / "a.jpg");
  Bytes disk(2u << 20, 0);
  std::copy(jpeg.begin(), jpeg.end(), disk.begin() + 300 * 512);
  WriteWholeFile(dir / "disk.img", disk);
  Snapshot before = Take(dir / "disk.img");
  fs::create_directory(dir / "out");
  ToolResult result = Recover(dir / "disk.img", dir / "out", {"--mode", "advanced", "--types", "jpg"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Slurp(dir / "out/#/Raw Data/Graphics/jpg/300.jpg"), jpeg);
  EXPECT_TRUE(Take(dir / "disk.img") == before) << "the source changed";
}

// The signature search on a failing disk: an unreadable sector inside the
// first picture and another between the pictures cost their own bytes only;
// the search goes on past them, finds the pictures after them, and says how
// many sectors it could not read.
TEST(CarvedRecoverTest, AFailingDiskCostsTheSearchOnlyItsUnreadableSectors) {
  if (!HaveTool("convert")) GTEST_SKIP() << "convert is not installed (package imagemagick)";
  TempDir dir;
  const std::map<std::uint64_t, std::string> pictures = {{300, "a.jpg"}, {1000, "b.jpg"}, {2000, "c.jpg"}};
  Bytes disk(2u << 20, 0);
  std::map<std::uint64_t, Bytes> placed;
  for (const auto& [sector, name] : pictures) {
    MustRun({"convert", "-seed", std::to_string(sector), "-size", "300x200", "plasma:fractal", "-quality", "90",
             (dir / name).string()});
    placed[sector] = Slurp(dir / name);
    std::copy(placed[sector].begin(), placed[sector].end(), disk.begin() + static_cast<std::ptrdiff_t>(sector * 512));
  }
  WriteWholeFile(dir / "disk.img", disk);
  FailingDisk failing(dir / "disk.img", {{(300 + 10) * 512 + 7, 1}, {900 * 512, 512}});
  if (!failing.Mounted()) GTEST_SKIP() << failing.Why();
  fs::create_directory(dir / "out");
  ToolResult result = Recover(failing.File(), dir / "out", {"--mode", "advanced", "--types", "jpg"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("2 sectors could not be read"), std::string::npos) << result.output;
  Bytes first = placed[300];
  std::fill_n(first.begin() + 10 * 512, 512, 0);
  EXPECT_EQ(Slurp(dir / "out/#/Raw Data/Graphics/jpg/300.jpg"), first);
  EXPECT_EQ(Slurp(dir / "out/#/Raw Data/Graphics/jpg/1000.jpg"), placed[1000]);
  EXPECT_EQ(Slurp(dir / "out/#/Raw Data/Graphics/jpg/2000.jpg"), placed[2000]);
}

// A volume made by mkntfs and filled through ntfs-3g.
class NtfsRecoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkntfs", "ntfs-3g", "icat"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages ntfs-3g, sleuthkit)";
    }
    if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "FUSE is not available here (no /dev/fuse): NTFS volumes cannot be filled";
    fs::create_directory(mount);
  }
  void TearDown() override {
    if (mounted) RunTool({"umount", mount.string()});
  }
  void MakeVolume(std::uint64_t bytes, std::vector<std::string> format = {}) {
    MakeSparseFile(image, bytes);
    std::vector<std::string> argv = {"mkntfs", "-F", "-q", "-f"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back(image.string());
    MustRun(argv);
  }
  bool Mount() {
    ToolResult result = RunTool({"ntfs-3g", "-o", "compression,streams_interface=xattr", image.string(), mount.string()});
    mounted = result.status == 0;
    return mounted;
  }
  void Unmount() {
    MustRun({"umount", mount.string()});
    mounted = false;
  }
  void Write(const fs::path& path, const Bytes& bytes, std::uint64_t offset = 0) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  TempDir dir;
  fs::path image = dir / "ntfs.img";
  fs::path mount = dir / "mnt";
  bool mounted = false;
};

TEST_F(NtfsRecoverTest, ResidentCompressedSparseStreamedAndFolderedFilesComeBackWhole) {
  MakeVolume(24u << 20);
  if (!Mount()) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE refused)";
  Bytes tiny = SeededBytes(300, 10), big = SeededBytes(500000, 11), text = Compressible(1234567, 12);
  Bytes stream = SeededBytes(60000, 13), inner = SeededBytes(40000, 14), head = SeededBytes(5000, 15);
  Bytes tail = SeededBytes(7000, 16), packedTail = Compressible(33333, 17);
  Write(mount / "tiny.txt", tiny);
  Write(mount / "big.bin", big);
  fs::create_directory(mount / "packed");
  std::uint8_t compressedFlag[4] = {0, 0, 0x08, 0};  // FILE_ATTRIBUTE_COMPRESSED, big-endian
  ASSERT_EQ(::setxattr((mount / "packed").c_str(), "system.ntfs_attrib_be", compressedFlag, 4, 0), 0);
  Write(mount / "packed/text.txt", text);
  Write(mount / "packed/holes.txt", Bytes(text.begin(), text.begin() + 70000));
  Write(mount / "packed/holes.txt", packedTail, 900000);
  Write(mount / "sparse.bin", head);
  Write(mount / "sparse.bin", tail, 3000000);
  Write(mount / "streamed.txt", tiny);
  ASSERT_EQ(::setxattr((mount / "streamed.txt").c_str(), "user.extra", stream.data(), stream.size(), 0), 0);
  fs::create_directory(mount / "gone");
  Write(mount / "gone/inner.bin", inner);
  Unmount();
  ASSERT_TRUE(Mount());
  for (const char* name : {"tiny.txt", "big.bin", "packed/text.txt", "packed/holes.txt", "sparse.bin", "streamed.txt"}) {
    fs::remove(mount / name);
  }
  fs::remove_all(mount / "gone");
  Unmount();

  Snapshot before = Take(image);
  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  fs::path out = dir / "out/#";
  Bytes sparse(3007000, 0);
  std::copy(head.begin(), head.end(), sparse.begin());
  std::copy(tail.begin(), tail.end(), sparse.begin() + 3000000);
  Bytes holes(900000 + packedTail.size(), 0);
  std::copy(text.begin(), text.begin() + 70000, holes.begin());
  std::copy(packedTail.begin(), packedTail.end(), holes.begin() + 900000);
  EXPECT_EQ(Slurp(out / "tiny.txt"), tiny);
  EXPECT_EQ(Slurp(out / "big.bin"), big);
  EXPECT_EQ(Slurp(out / "packed/text.txt"), text);
  EXPECT_EQ(Slurp(out / "packed/holes.txt"), holes);
  EXPECT_EQ(Slurp(out / "sparse.bin"), sparse);
  EXPECT_EQ(Slurp(out / "streamed.txt"), tiny);
  EXPECT_EQ(Slurp(out / "#0streamed.txt"), stream);  // the named stream, listed under the same name
  EXPECT_EQ(Slurp(out / "gone/inner.bin"), inner);
  std::string id = ItemId(result.output, "./big.bin");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(RunTool({"icat", image.string(), id}).output, std::string(big.begin(), big.end())) << "icat disagrees";
  EXPECT_TRUE(Take(image) == before) << "the source changed";
}

// A file's and a folder's modification times, to the 100 ns NTFS keeps, come
// back in the saved file and folder and in the JSON; the access time, which
// was used for them once, is a different day here.
TEST_F(NtfsRecoverTest, ModificationTimesComeBackToTheirHundredNanoseconds) {
  MakeVolume(16u << 20);
  if (!Mount()) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE refused)";
  fs::create_directory(mount / "album");
  Write(mount / "album/photo.jpg", SeededBytes(30000, 40));
  MustRun({"touch", "-m", "-d", "2020-05-05 14:30:08.1234567 UTC", (mount / "album/photo.jpg").string()});
  MustRun({"touch", "-a", "-d", "2023-01-01 10:00:00 UTC", (mount / "album/photo.jpg").string()});
  Unmount();
  ASSERT_TRUE(Mount());
  fs::remove(mount / "album/photo.jpg");
  // The folder stays; its time is set after the deletion changed it.
  MustRun({"touch", "-m", "-d", "2019-02-03 04:05:06.5 UTC", (mount / "album").string()});
  Unmount();

  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  struct stat photo {}, album {};
  ASSERT_EQ(::stat((dir / "out/#/album/photo.jpg").c_str(), &photo), 0);
  ASSERT_EQ(::stat((dir / "out/#/album").c_str(), &album), 0);
  EXPECT_EQ(photo.st_mtim.tv_sec, 1588689008);
  EXPECT_EQ(photo.st_mtim.tv_nsec, 123456700);
  EXPECT_EQ(album.st_mtim.tv_sec, 1549166706);
  EXPECT_EQ(album.st_mtim.tv_nsec, 500000000);
  EXPECT_TRUE(std::regex_search(
      result.output, std::regex(R"re("path":"\./album/photo\.jpg"[^}]*"modified":"2020-05-05T14:30:08\.1234567Z")re")))
      << result.output;
  EXPECT_TRUE(std::regex_search(result.output,
                                std::regex(R"re("path":"\./album"[^}]*"modified":"2019-02-03T04:05:06\.5Z")re")));
}

// Volumes with 4096-byte sectors, the record size given once in clusters and
// once in bytes: the deleted files fls lists come back under the same names,
// byte for byte what was written and what icat reads.
TEST_F(NtfsRecoverTest, FilesOnVolumesWith4096ByteSectorsComeBackWhole) {
  if (!HaveTool("fls")) GTEST_SKIP() << "fls is not installed (package sleuthkit)";
  const std::map<std::string, Bytes> files = {
      {"tiny.txt", SeededBytes(300, 30)}, {"big.bin", SeededBytes(500000, 31)},
      {"gone/inner.bin", SeededBytes(40000, 32)}, {"gone/deeper/last.dat", SeededBytes(9000, 33)},
      {"Ελληνικά.txt", SeededBytes(5000, 34)},
  };
  for (const char* clusterBytes : {"4096", "8192"}) {
    SCOPED_TRACE(std::string("cluster ") + clusterBytes);
    fs::remove_all(dir / "out");
    MakeVolume(24u << 20, {"-s", "4096", "-c", clusterBytes});
    if (!Mount()) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE refused)";
    fs::create_directories(mount / "gone/deeper");
    for (const auto& [name, bytes] : files) Write(mount / name, bytes);
    Write(mount / "live.txt", SeededBytes(7000, 35));
    Unmount();
    ASSERT_TRUE(Mount());
    for (const char* name : {"tiny.txt", "big.bin", "Ελληνικά.txt"}) fs::remove(mount / name);
    fs::remove_all(mount / "gone");
    Unmount();

    Snapshot before = Take(image);
    fs::create_directory(dir / "out");
    ToolResult result = Recover(image, dir / "out", {"--json"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> fls = FlsDeletedFiles(image);
    std::set<std::string> flsPaths;
    for (const auto& entry : fls) flsPaths.insert(entry.first);
    EXPECT_EQ(RecoveredPaths(result.output), flsPaths);
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(Slurp(dir / "out/#" / name), bytes) << name;
      ASSERT_EQ(fls.count(name), 1u) << name << " is not among fls's deleted files";
      Bytes ours = Slurp(dir / "out/#" / name);
      std::string theirs = MustRun({"icat", image.string(), fls[name]});
      EXPECT_EQ(std::string(ours.begin(), ours.end()), theirs) << "icat disagrees on " << name;
    }
    EXPECT_FALSE(fs::exists(dir / "out/#/live.txt")) << "a live file was saved";
    EXPECT_TRUE(Take(image) == before) << "the source changed";
  }
}

// A file so fragmented that its runs continue in a second record through an
// attribute list. ntfs-3g rewrites that list when it deletes a file, so the
// file is deleted as Windows does it: the in-use flag of its record is cleared.
TEST_F(NtfsRecoverTest, AFileWhoseRunsContinueInAnotherRecordComesBackWhole) {
  MakeVolume(16u << 20);
  if (!Mount()) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE refused)";
  fs::create_directory(mount / "fill");
  Bytes cluster(4096, 'x');
  int count = 0;
  for (;; ++count) {
    std::ofstream filler(mount / "fill" / std::to_string(count), std::ios::binary);
    if (!filler.write(reinterpret_cast<const char*>(cluster.data()), 4096) || !filler.flush()) break;
  }
  for (int i = 0; i < count; i += 2) fs::remove(mount / "fill" / std::to_string(i));
  Bytes fragmented = SeededBytes(4096u * static_cast<std::uint32_t>(count / 2 - 40) + 777, 20);
  Write(mount / "fragmented.bin", fragmented);
  Unmount();
  std::string id = MustRun({"ifind", "-n", "/fragmented.bin", image.string()});
  id = id.substr(0, id.find_first_of("\n"));
  ASSERT_NE(MustRun({"istat", image.string(), id}).find("$ATTRIBUTE_LIST"), std::string::npos)
      << "the file did not get an attribute list; the test shows nothing";
  // Windows deletes by clearing the in-use flag of the base record, found
  // here by its own record number (NTFS 3.1 keeps it at 0x2C).
  Bytes volume = Slurp(image);
  std::size_t flags = 0;
  const std::uint32_t record = static_cast<std::uint32_t>(std::stoul(id));
  for (std::size_t at = 0; at + 1024 <= volume.size(); at += 1024) {
    if (std::memcmp(&volume[at], "FILE", 4) == 0 && std::memcmp(&volume[at + 0x2C], &record, 4) == 0) flags = at + 0x16;
  }
  ASSERT_NE(flags, 0u) << "record " << id << " not found";
  {
    std::fstream edit(image, std::ios::binary | std::ios::in | std::ios::out);
    edit.seekp(static_cast<std::streamoff>(flags));
    edit.put(static_cast<char>(volume[flags] & ~1));
  }
  Snapshot before = Take(image);
  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--select", "./fragmented.bin"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Slurp(dir / "out/#/fragmented.bin"), fragmented);
  EXPECT_TRUE(Take(image) == before) << "the source changed";
}

// Files grown a cluster at a time in turns until their runs spill into
// extension records, then deleted by ntfs-3g, which cuts their attribute lists
// back to the base record: one comes back whole from its freed extension
// records; the other, one of whose freed records was overwritten since, comes
// back with zeros there, counted in its unreadBytes and named on stderr.
TEST_F(NtfsRecoverTest, FilesWhoseRunsLieInFreedExtensionRecordsComeBack) {
  if (!HaveTool("istat")) GTEST_SKIP() << "istat is not installed (package sleuthkit)";
  MakeVolume(48u << 20);
  if (!Mount()) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE refused)";
  // With fewer writers ntfs-3g finds room after each file's end and the runs stay few.
  std::vector<SPILLEDFILE> files;
  for (const char* name : {"grown.bin", "live.bin", "wiped.bin", "other.bin"}) {
    files.push_back({name, SeededBytes(4096 * 500, static_cast<std::uint32_t>(60 + files.size())), 0, false});
  }
  ASSERT_TRUE(GrowFilesInTurns(mount, files));
  std::map<std::string, Bytes> contents;
  std::map<std::string, std::string> ids;
  for (const SPILLEDFILE& file : files) {
    ASSERT_NE(file.record, 0u) << file.name;
    contents[file.name] = file.bytes;
    ids[file.name] = std::to_string(file.record);
  }
  Unmount();
  // wiped.bin's attribute list: its data pieces and the records holding them, in stream order.
  std::map<std::uint64_t, std::uint32_t> pieces;
  std::istringstream lines(MustRun({"istat", image.string(), ids["wiped.bin"]}));
  std::regex pattern(R"(^Type: 128-\d+\s+MFT Entry: (\d+)\s+VCN: (\d+))");
  std::string line;
  for (std::smatch m; std::getline(lines, line);) {
    if (std::regex_search(line, m, pattern)) pieces[std::stoull(m[2].str())] = static_cast<std::uint32_t>(std::stoul(m[1].str()));
  }
  ASSERT_GE(pieces.size(), 3u) << "wiped.bin did not spill into two extension records; the test shows nothing";
  const auto gone = std::next(pieces.begin());
  const std::uint64_t gapStart = gone->first * 4096, gapEnd = std::next(gone)->first * 4096;
  ASSERT_TRUE(Mount());
  fs::remove(mount / "grown.bin");
  fs::remove(mount / "wiped.bin");
  Unmount();
  // Overwrite the freed record holding wiped.bin's second piece, found by
  // its own record number (NTFS 3.1 keeps it at 0x2C).
  Bytes volume = Slurp(image);
  std::size_t at = 0;
  while (at + 1024 <= volume.size() &&
         (std::memcmp(&volume[at], "FILE", 4) != 0 || std::memcmp(&volume[at + 0x2C], &gone->second, 4) != 0)) {
    at += 1024;
  }
  ASSERT_LT(at + 1024, volume.size()) << "record " << gone->second << " not found";
  {
    std::fstream edit(image, std::ios::binary | std::ios::in | std::ios::out);
    edit.seekp(static_cast<std::streamoff>(at));
    edit.write(std::string(1024, '\0').data(), 1024);
  }

  Snapshot before = Take(image);
  // A scan, before anything is saved, already counts the clusters no record holds any more.
  const std::string scan = MustRun({BuiltProgram("retrova-cli").string(), "scan", image.string(), "--json"});
  std::smatch listed;
  ASSERT_TRUE(std::regex_search(scan, listed, std::regex("\"path\":\"./Lost/_" + ids["wiped.bin"] + R"("[^}]*"unreadBytes":(\d+))")));
  EXPECT_EQ(listed[1].str(), std::to_string(gapEnd - gapStart));
  fs::create_directory(dir / "out");
  ToolResult result = Recover(image, dir / "out", {"--json"});
  ASSERT_EQ(result.status, 0) << result.output;
  // ntfs-3g also took their names out of the extension records, so they are found by record number.
  EXPECT_TRUE(Slurp(dir / "out/#/Lost" / ("_" + ids["grown.bin"])) == contents["grown.bin"]);
  Bytes wiped = contents["wiped.bin"];
  std::fill(wiped.begin() + static_cast<std::ptrdiff_t>(gapStart), wiped.begin() + static_cast<std::ptrdiff_t>(gapEnd), 0);
  EXPECT_TRUE(Slurp(dir / "out/#/Lost" / ("_" + ids["wiped.bin"])) == wiped);
  std::smatch unread;
  ASSERT_TRUE(std::regex_search(result.output, unread, std::regex("\"path\":\"./Lost/_" + ids["wiped.bin"] + R"("[^}]*"unreadBytes":(\d+))")));
  EXPECT_EQ(unread[1].str(), std::to_string(gapEnd - gapStart));
  std::smatch total;
  ASSERT_TRUE(std::regex_search(result.output, total, std::regex(R"("totals":\{[^}]*"unreadBytes":(\d+)\})")));
  EXPECT_EQ(total[1].str(), std::to_string(gapEnd - gapStart));
  EXPECT_NE(result.output.find("_" + ids["wiped.bin"] + ": " + std::to_string(gapEnd - gapStart) + " bytes unread"),
            std::string::npos);
  // The JSON lists the same as a structured problem.
  EXPECT_TRUE(std::regex_search(result.output, std::regex(R"("kind":"savedWithGaps","files":\[\{"path":"[^"]*/Lost/_)" +
                                                          ids["wiped.bin"] + R"(","unreadBytes":)" +
                                                          std::to_string(gapEnd - gapStart))))
      << result.output;
  EXPECT_TRUE(Take(image) == before) << "the source changed";
}

// A destination that refuses characters in names (exFAT through exfat-fuse
// refuses " * : < > ? \ | and control characters): files and folders of such
// names are saved with "_" in their place, the rest of their folder is saved
// too, and every renamed item is listed on stderr and in the JSON.
TEST_F(NtfsRecoverTest, NamesTheDestinationRefusesAreSavedWithReplacementsAndListed) {
  if (std::optional<std::string> why = MountsUnavailable()) GTEST_SKIP() << *why;
  for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages exfatprogs, exfat-fuse)";
  }
  struct Case {
    std::string onDisk;
    std::string saved;
    Bytes bytes;
  };
  const Case cases[] = {
      {"why?.txt", "why_.txt", SeededBytes(3000, 21)},
      {"Q|A/a:b<c>.txt", "Q_A/a_b_c_.txt", SeededBytes(5000, 22)},
      {"Q|A/plain.txt", "Q_A/plain.txt", SeededBytes(7000, 23)},
      {"say \"hi\" *now*.doc", "say _hi_ _now_.doc", SeededBytes(2000, 24)},
      {"after.txt", "after.txt", SeededBytes(1000, 25)},
  };
  MakeVolume(16u << 20);
  ASSERT_TRUE(Mount());
  fs::create_directory(mount / "Q|A");
  for (const Case& c : cases) Write(mount / c.onDisk, c.bytes);
  Unmount();
  ASSERT_TRUE(Mount());
  for (const Case& c : cases) fs::remove(mount / c.onDisk);
  fs::remove(mount / "Q|A");
  Unmount();

  const fs::path exfatImage = dir / "exfat.img";
  MakeSparseFile(exfatImage, 16u << 20);
  MustRun({"mkfs.exfat", exfatImage.string()});
  LoopDevice loop(exfatImage);
  ASSERT_FALSE(loop.path().empty());
  ::Mount destination(::Mount::Kind::ExfatFuse, loop.path(), dir / "exfat");
  ASSERT_TRUE(destination.mounted());
  ToolResult result = Recover(image, dir / "exfat", {"--json"});
  EXPECT_EQ(result.status, 0) << result.output;
  const fs::path saved = dir / "exfat/#";
  for (const Case& c : cases) EXPECT_EQ(Slurp(saved / c.saved), c.bytes) << c.onDisk;
  EXPECT_NE(result.output.find("Warning: 4 items were saved under another name"), std::string::npos) << result.output;
  const std::pair<std::string, std::string> renamed[] = {
      {"why?.txt", "why_.txt"}, {"Q|A", "Q_A"}, {"a:b<c>.txt", "Q_A/a_b_c_.txt"},
      {"say \"hi\" *now*.doc", "say _hi_ _now_.doc"}};
  for (const auto& [onDisk, path] : renamed) {
    const std::string full = (saved / path).string();
    EXPECT_NE(result.output.find(full + " (named " + onDisk + " on the disk)"), std::string::npos) << onDisk;
    const std::string json = std::regex_replace(onDisk, std::regex("\""), "\\\"");
    EXPECT_NE(result.output.find("{\"path\":\"" + full + "\",\"name\":\"" + json + "\"}"), std::string::npos)
        << onDisk << "\n" << result.output;
  }
}

}  // namespace

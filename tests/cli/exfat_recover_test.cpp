// retrova-cli on exFAT volumes made by mkfs.exfat and filled and emptied
// through exfat-fuse: the deleted-files scan lists what The Sleuth Kit's fls
// lists (full name, path, size), recover brings the files back byte for byte
// with their dates, a scan-information file reopens the volume, info names
// its fields, a quick-formatted card gives its files back to Format Recovery,
// and the mounted volume is refused as the destination. The source image is
// never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Listed {
  std::uint64_t size = 0;
  bool folder = false;
};

ToolResult Cli(std::vector<std::string> argv) {
  argv.insert(argv.begin(), BuiltProgram("retrova-cli").string());
  return RunTool(argv);
}

// Deleted items of the JSON of scan or recover, by path without the leading "./".
std::map<std::string, Listed> DeletedItems(const std::string& json) {
  std::map<std::string, Listed> items;
  const std::regex pattern(
      R"re("path":"\./([^"]+)","name":"[^"]*","size":(\d+),"folder":(true|false),"deleted":true)re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it) {
    items[(*it)[1].str()] = {std::stoull((*it)[2].str()), (*it)[3].str() == "true"};
  }
  return items;
}

// Deleted items as `fls -r -d -p -l` lists them, by path.
std::map<std::string, Listed> FlsDeleted(const fs::path& image) {
  std::map<std::string, Listed> items;
  std::istringstream lines(MustRun({"timeout", "120", "fls", "-r", "-d", "-p", "-l", image.string()}));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() < 7 || fields[1].rfind("$OrphanFiles", 0) == 0) continue;
    items[fields[1]] = {std::stoull(fields[6]), fields[0].rfind("d/d", 0) == 0};
  }
  return items;
}

std::string LocalDate(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return "";
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&info.st_mtime));
  return text;
}

std::int64_t ModifiedSeconds(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
}

std::string UtcText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&time));
  return text;
}

struct CardCase {
  const char* name;
  std::uint32_t sectorBytes;
  const char* clusterSize;
  std::uint32_t clusterBytes;
};

class ExfatCliTest : public ::testing::TestWithParam<CardCase> {
 protected:
  void SetUp() override {
    if (const std::string missing = ExfatToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
    ExfatMount::Format(image, 64ULL << 20, GetParam().sectorBytes, GetParam().clusterSize);
  }

  void Write(const std::string& path, Bytes bytes) {
    WriteWholeFile(mnt / path, bytes);
    written[path] = std::move(bytes);
  }

  // Nested folders, names in several scripts, a file of exactly one
  // cluster, an empty file, two files grown in alternation (fragmented) and a
  // folder tree, then most of it deleted through the mount.
  void Populate() {
    ExfatMount mount(image, GetParam().sectorBytes, mnt);
    for (const char* folder : {"DCIM/100CANON", "Trip/Day one", "Kept"}) fs::create_directories(mnt / folder);
    Write("DCIM/100CANON/IMG_0001.JPG", SeededBytes(180000, 1));
    Write("DCIM/100CANON/Ελληνικά και 日本語 και русский.txt", SeededBytes(4000, 2));
    Write("Trip/Day one/notes.txt", SeededBytes(700, 3));
    Write("Trip/route.gpx", SeededBytes(30000, 4));
    Write("Kept/live.txt", SeededBytes(100, 5));
    Write("one cluster.bin", SeededBytes(GetParam().clusterBytes, 6));
    Write("empty.txt", {});
    MustRun({"touch", "-d", "2021-03-04 05:06:07", (mnt / "Trip/route.gpx").string()});
    routeModified = ModifiedSeconds(mnt / "Trip/route.gpx");
    for (int round = 0; round < 5; ++round) {
      for (const char* name : {"frag-a.bin", "frag-b.bin"}) {
        const Bytes piece = SeededBytes(GetParam().clusterBytes, static_cast<std::uint32_t>(100 + round * 2 + name[5]));
        std::ofstream(mnt / name, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        written[name].insert(written[name].end(), piece.begin(), piece.end());
      }
    }
    for (const char* gone : {"DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/Ελληνικά και 日本語 και русский.txt",
                             "one cluster.bin", "empty.txt", "frag-b.bin"}) {
      fs::remove(mnt / gone);
    }
    fs::remove_all(mnt / "Trip");
    mount.Close();
  }

  TempDir dir;
  fs::path image = dir / "card.img";
  fs::path mnt = dir / "mnt";
  std::map<std::string, Bytes> written;
  std::int64_t routeModified = 0;  // as the mount gives it back
};

TEST_P(ExfatCliTest, ScanListsWhatFlsListsAndRecoverBringsItBack) {
  Populate();
  const Bytes before = ReadWholeFile(image);
  ToolResult scan = Cli({"scan", image.string(), "--mode", "deleted", "--json", "--quiet"});
  ASSERT_EQ(scan.status, 0) << scan.output;
  EXPECT_NE(scan.output.find("\"fileSystem\":\"exFAT\""), std::string::npos);
  const std::map<std::string, Listed> ours = DeletedItems(scan.output);
  const std::map<std::string, Listed> fls = FlsDeleted(image);
  ASSERT_FALSE(fls.empty());
  for (const auto& [path, item] : fls) {
    ASSERT_EQ(ours.count(path), 1u) << "listed by fls, not by the scan: " << path;
    EXPECT_EQ(ours.at(path).folder, item.folder) << path;
    if (!item.folder) {
      EXPECT_EQ(ours.at(path).size, item.size) << path;
    }
  }
  EXPECT_EQ(ours.count("Kept/live.txt"), 0u);

  fs::create_directory(dir / "out");
  ToolResult recover = Cli({"recover", image.string(), "--to", (dir / "out").string(), "--json", "--quiet"});
  ASSERT_EQ(recover.status, 0) << recover.output;
  for (const auto& [path, bytes] : written) {
    if (path == "Kept/live.txt" || path == "frag-a.bin") {
      EXPECT_FALSE(fs::exists(dir / "out/#" / path)) << "a live file was saved: " << path;
    } else if (path == "frag-b.bin") {
      // exfat-fuse clears a deleted file's chain, and the file grew in turns
      // with a live one: it comes back from its first cluster and the free
      // ones after it, passing over the live file's, as icat reads it.
      const std::string inode = MustRun({"sh", "-c", "fls -d '" + image.string() + "' | sed -n 's/^r\\/r \\* \\([0-9]*\\):\\tfrag-b.bin$/\\1/p'"});
      ASSERT_FALSE(inode.empty());
      const std::string icat = MustRun({"icat", image.string(), inode.substr(0, inode.find('\n'))});
      EXPECT_EQ(icat, std::string(bytes.begin(), bytes.end()));
      EXPECT_EQ(ReadWholeFile(dir / "out/#" / path), bytes) << path;
    } else {
      EXPECT_EQ(ReadWholeFile(dir / "out/#" / path), bytes) << path;
    }
  }
  EXPECT_NE(recover.output.find("FAT chain being gone or taken"), std::string::npos);
  EXPECT_EQ(LocalDate(dir / "out/#/Trip/route.gpx"), "2021-03-04");
  // The time written through exfat-fuse, to the second, in the saved file and the JSON.
  EXPECT_EQ(ModifiedSeconds(dir / "out/#/Trip/route.gpx"), routeModified);
  EXPECT_NE(recover.output.find(R"("path":"./Trip/route.gpx")"), std::string::npos);
  EXPECT_NE(recover.output.find("\"modified\":\"" + UtcText(routeModified) + "\""), std::string::npos)
      << recover.output;
  EXPECT_EQ(ReadWholeFile(image), before) << "the source changed";
}

TEST_P(ExfatCliTest, ScanInformationReopensTheVolumeAndTheMountIsRefused) {
  Populate();
  ToolResult info = Cli({"info", image.string(), "--json"});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("\"fileSystem\":\"exFAT\""), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("\"bytesPerSector\":" + std::to_string(GetParam().sectorBytes)), std::string::npos);
  const std::uint32_t sectorsPerCluster = GetParam().clusterBytes / GetParam().sectorBytes;
  EXPECT_NE(info.output.find("\"sectorsPerCluster\":" + std::to_string(sectorsPerCluster)), std::string::npos);
  EXPECT_NE(info.output.find("\"fileSystemKind\":5"), std::string::npos);

  const fs::path qvs = dir / "card.qvs";
  ASSERT_EQ(Cli({"scan", image.string(), "--save-scan", qvs.string(), "--quiet"}).status, 0);
  ToolResult list = Cli({"list", qvs.string(), "--json"});
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("\"fileSystem\":\"exFAT\""), std::string::npos);
  fs::create_directory(dir / "out");
  ToolResult recover =
      Cli({"recover", qvs.string(), "--to", (dir / "out").string(), "--select", "*IMG_0001.JPG", "--quiet"});
  ASSERT_EQ(recover.status, 0) << recover.output;
  EXPECT_EQ(ReadWholeFile(dir / "out/#/DCIM/100CANON/IMG_0001.JPG"), written["DCIM/100CANON/IMG_0001.JPG"]);

  // The volume being recovered, mounted, is no place to save into.
  ExfatMount mount(image, GetParam().sectorBytes, mnt);
  const std::string device = MustRun({"sh", "-c", "findmnt -n -o SOURCE '" + mnt.string() + "'"});
  const std::string loop = device.substr(0, device.find_first_of("\n "));
  ToolResult refused = Cli({"recover", loop, "--to", mnt.string(), "--quiet"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_TRUE(std::regex_search(refused.output, std::regex("being recovered from|is the source"))) << refused.output;
  EXPECT_FALSE(fs::exists(mnt / "#"));
}

INSTANTIATE_TEST_SUITE_P(Tools, ExfatCliTest,
                         ::testing::Values(CardCase{"Sector512Cluster4K", 512, "4K", 4096},
                                           CardCase{"Sector4096Cluster16K", 4096, "16K", 16384}),
                         [](const auto& info) { return std::string(info.param.name); });

// A card of photographs quick-formatted: its directories are gone, the
// pictures still lie in the cluster heap, and Format Recovery finds each one
// by its signature and saves it whole from the sector it starts at.
TEST(ExfatFormatRecoveryTest, TheFilesOfAQuickFormattedCardComeBack) {
  if (const std::string missing = ExfatToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
  if (!HaveTool("convert")) GTEST_SKIP() << "convert is not installed (package imagemagick)";
  TempDir dir;
  const fs::path image = dir / "card.img";
  ExfatMount::Format(image, 128ULL << 20, 512, "32K", "CAMERA");
  std::vector<Bytes> pictures;
  {
    ExfatMount mount(image, 512, dir / "mnt");
    fs::create_directories(dir / "mnt/DCIM/100CANON");
    for (int i = 0; i < 3; ++i) {
      const fs::path file = dir / "mnt/DCIM/100CANON" / ("IMG_000" + std::to_string(i) + (i == 2 ? ".PNG" : ".JPG"));
      MustRun({"convert", "-size", std::to_string(200 + 40 * i) + "x180", "plasma:fractal", "-quality", "90",
               file.string()});
      pictures.push_back(ReadWholeFile(file));
    }
    mount.Close();
  }
  MustRun({"mkfs.exfat", "-c", "32K", image.string()});
  const Bytes before = ReadWholeFile(image);

  fs::create_directory(dir / "out");
  ToolResult recover = Cli({"recover", image.string(), "--to", (dir / "out").string(), "--mode", "format",
                            "--types", "jpg,png", "--json", "--quiet"});
  ASSERT_EQ(recover.status, 0) << recover.output;
  EXPECT_NE(recover.output.find("\"fileSystem\":\"exFAT\""), std::string::npos);
  std::set<Bytes> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out/#/Raw Data")) {
    if (entry.is_regular_file()) found.insert(ReadWholeFile(entry.path()));
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(found.count(pictures[i]), 1u) << "picture " << i;
  EXPECT_EQ(ReadWholeFile(image), before) << "the source changed";
}

}  // namespace

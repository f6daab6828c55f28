// Deleted files whose clusters lie between a live file's, on FAT16 and FAT32
// volumes made by mkfs.vfat and filled by mtools: mtools is made to hand out
// the free clusters from the volume's start (as a writer growing two files in
// turns does), so two files written into alternate holes end up interleaved.
// The deleted one comes back byte for byte as The Sleuth Kit's icat reads it,
// with the modification time mtools wrote, read in the writer's time zone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A zone far from UTC with summer time, written out so no zone database is needed.
constexpr const char* kWriterZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// The record number fls gives the deleted file called name in the root.
std::string FlsDeletedId(const fs::path& image, const std::string& name) {
  std::istringstream lines(MustRun({"fls", "-d", image.string()}));
  const std::regex pattern(R"(^r/r \* (\d+):\t(.+)$)");
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, pattern) && match[2].str() == name) return match[1].str();
  }
  return "";
}

// The "modified" value of the JSON item at path ("./NAME").
std::string JsonModified(const std::string& json, const std::string& path) {
  std::smatch match;
  const std::regex pattern("\"path\":\"" + path + R"re("[^}]*"modified":("[^"]*"|null))re");
  return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

class InterleavedFatTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.vfat", "mcopy", "mdel", "fls", "icat"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (packages dosfstools, mtools, sleuthkit)";
    }
    const char* zone = std::getenv("TZ");
    savedZone_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", kWriterZone, 1);
    ::tzset();
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    MakeSparseFile(image, GetParam() == 16 ? (16u << 20) : (40u << 20));
    MustRun({"mkfs.vfat", "-F", std::to_string(GetParam()), "-s", "1", image.string()});
  }
  void TearDown() override {
    if (savedZone_) {
      ::setenv("TZ", savedZone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  void Copy(const std::string& name, const Bytes& bytes, const std::string& modified = "") {
    const fs::path local = dir / name;
    WriteWholeFile(local, bytes);
    if (!modified.empty()) MustRun({"touch", "-d", modified, local.string()});
    // FAT32 keeps a hint of where the next free cluster is; without it mtools
    // looks from the volume's start, as for FAT16.
    if (GetParam() == 32) {
      WriteAt(512 + 492, {0xFF, 0xFF, 0xFF, 0xFF});
    }
    MustRun({"mcopy", "-m", "-i", image.string(), local.string(), "::/" + name});
  }
  void Delete(const std::string& name) { MustRun({"mdel", "-i", image.string(), "::/" + name}); }
  void WriteAt(std::size_t offset, const Bytes& bytes) {
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  TempDir dir;
  fs::path image = dir / "fat.img";
  std::optional<std::string> savedZone_;
};

TEST_P(InterleavedFatTest, ADeletedFileBetweenALiveOnesClustersComesBackAsIcatReadsIt) {
  // Ten one-cluster files, every other one deleted: five holes one cluster apart.
  for (int i = 0; i < 10; ++i) Copy("Place " + std::to_string(i), SeededBytes(512, 100 + i));
  for (int i = 1; i < 10; i += 2) Delete("Place " + std::to_string(i));
  const Bytes photo = SeededBytes(5 * 512 - 100, 1);
  Copy("Holiday photo.jpg", photo, "2020-05-05 14:30:08");  // takes the five holes
  for (int i = 0; i < 10; i += 2) Delete("Place " + std::to_string(i));
  const Bytes video = SeededBytes(5 * 512, 2);
  Copy("Video clip.mp4", video);  // takes the clusters in between, and stays
  const Bytes after = SeededBytes(3 * 512, 3);
  Copy("After it.txt", after);  // one piece after both
  Delete("Holiday photo.jpg");
  Delete("After it.txt");
  const Bytes before = ReadWholeFile(image);

  fs::create_directory(dir / "out");
  ToolResult recover = RunTool({BuiltProgram("retrova-cli").string(), "recover", image.string(), "--to",
                                (dir / "out").string(), "--json", "--quiet"});
  ASSERT_EQ(recover.status, 0) << recover.output;
  for (const auto& [name, bytes] : {std::pair{"Holiday photo.jpg", photo}, std::pair{"After it.txt", after}}) {
    const std::string id = FlsDeletedId(image, name);
    ASSERT_FALSE(id.empty()) << name;
    const std::string icat = MustRun({"icat", image.string(), id});
    ASSERT_EQ(icat, std::string(bytes.begin(), bytes.end())) << "icat does not read " << name << " back";
    EXPECT_EQ(ReadWholeFile(dir / "out/#" / name), bytes) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "out/#/Video clip.mp4"));

  // 14:30:08 summer time in the writer's zone is 12:30:08 UTC.
  EXPECT_EQ(JsonModified(recover.output, "./Holiday photo.jpg"), "\"2020-05-05T12:30:08Z\"");
  struct stat saved {};
  ASSERT_EQ(::stat((dir / "out/#/Holiday photo.jpg").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mtim.tv_sec, 1588681808);
  EXPECT_EQ(saved.st_mtim.tv_nsec, 0);
  EXPECT_EQ(ReadWholeFile(image), before) << "the source changed";
}

INSTANTIATE_TEST_SUITE_P(Fat, InterleavedFatTest, ::testing::Values(16, 32),
                         [](const auto& info) { return "Fat" + std::to_string(info.param); });

}  // namespace

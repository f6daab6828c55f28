// OutputFile leaves holes for skipped zeros and extends the file over a hole
// at its end; whatever the pattern of writes and skips, the file must read
// back as exactly the bytes and zeros given, with the times set last.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/destination.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// One step of a pattern: write count seeded bytes, or skip count bytes that must read back as
// zeros.
struct Step {
  bool skip;
  std::size_t count;
};

void CheckPattern(const std::filesystem::path& file, const std::vector<Step>& steps) {
  platform::OutputFile out;
  ASSERT_EQ(out.Create(file.string()), 0);
  std::vector<std::uint8_t> expected;
  std::uint32_t seed = 1;
  for (const Step& step : steps) {
    // A skip adds zeros to expected. Each write takes the next seed, so neighbouring writes hold
    // different bytes.
    std::vector<std::uint8_t> bytes = step.skip ? std::vector<std::uint8_t>(step.count, 0) : SeededBytes(step.count, seed++);
    ASSERT_EQ(step.skip ? out.Skip(step.count) : out.Write(bytes.data(), bytes.size()), 0);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    // Position counts skipped bytes as well as written ones, so it always equals the length of
    // expected so far.
    ASSERT_EQ(out.Position(), expected.size());
  }
  ASSERT_EQ(out.SetTimes(86400, 86400), 0);
  ASSERT_EQ(out.Close(), 0);
  std::ifstream in(file, std::ios::binary);
  // The buffer is sized from the file's real length, so a file shorter or longer than expected
  // fails the comparison.
  std::vector<std::uint8_t> actual(std::filesystem::file_size(file));
  in.read(reinterpret_cast<char*>(actual.data()), static_cast<std::streamsize>(actual.size()));
  EXPECT_EQ(actual, expected);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 86400);  // set after the last write, so nothing moved it
}

// The patterns cover an empty file and writes across and just under 4096-byte and 1 MiB sizes.
// They also cover a file that is only a hole, holes at the end that must still lengthen the file,
// and two skips in a row.
const std::vector<std::vector<Step>> kPatterns = {
    {},
    {{false, 1}},
    {{false, 5000}},
    {{false, (1u << 20) + 4100}, {false, 17}},
    {{true, 100}},
    {{true, 9000}, {false, 3}},
    {{false, 4095}, {true, 2}, {false, 4096}, {true, 70000}, {false, 123}},
    {{false, 1u << 20}, {true, 3u << 20}, {false, 4096}, {true, 4097}},
    {{false, 10}, {true, 4086}, {true, 8192}, {false, 1}},
};

TEST(OutputFileTest, WritesAndHolesReadBackExactly) {
  TempDir dir;
  int n = 0;
  for (const auto& pattern : kPatterns) {
    SCOPED_TRACE(n);
    CheckPattern(dir / ("f" + std::to_string(n++)), pattern);
  }
}

// Create refuses anything already at the path. A symlink to a missing target is refused as well
// and not followed, so nothing appears at elsewhere.
TEST(OutputFileTest, AnExistingFileIsNeverOpened) {
  TempDir dir;
  WriteWholeFile(dir / "there", {1, 2, 3});
  platform::OutputFile out;
  EXPECT_EQ(out.Create((dir / "there").string()), EEXIST);
  std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
  EXPECT_EQ(out.Create((dir / "link").string()), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  EXPECT_EQ(ReadWholeFile(dir / "there"), (std::vector<std::uint8_t>{1, 2, 3}));
  // A device node counts as existing, so /dev/null is refused.
  EXPECT_EQ(out.Create("/dev/null"), EEXIST);
  EXPECT_EQ(out.Create((dir / "no/such/folder").string()), ENOENT);
  // A name with an embedded NUL is refused as a whole, and the part before the NUL is not created.
  EXPECT_EQ(out.Create((dir / "nul").string() + std::string(1, '\0') + "x"), EINVAL);
  EXPECT_FALSE(std::filesystem::exists(dir / "nul"));
}

TEST(OutputFileTest, FinishFlushesAndAFailedWriteComesBackAsErrno) {
  TempDir dir;
  auto path = (dir / "image.bin").string();
  platform::OutputFile out;
  ASSERT_EQ(out.Create(path), 0);
  // Calling Create again on an object that already has a file open gives EBUSY.
  EXPECT_EQ(out.Create(path), EBUSY);
  std::vector<std::uint8_t> bytes = SeededBytes(70000, 1);
  EXPECT_EQ(out.Write(bytes.data(), bytes.size()), 0);
  // A trailing skip must still lengthen the file. After Finish it holds 70100 bytes, the last 100
  // of them zero.
  EXPECT_EQ(out.Skip(100), 0);
  EXPECT_EQ(out.Finish(), 0);
  bytes.resize(bytes.size() + 100, 0);
  EXPECT_EQ(ReadWholeFile(path), bytes);

  platform::OutputFile big;
  ASSERT_EQ(big.Create((dir / "big.bin").string()), 0);
  std::vector<std::uint8_t> block(8192, 7);
  // With the file size limit at 4096 bytes, the 8192-byte write is expected to report EFBIG.
  FileSizeLimit limit(4096);
  EXPECT_EQ(big.Write(block.data(), block.size()), EFBIG);
}

TEST(OutputFileTest, ReplaceAndRemove) {
  TempDir dir;
  auto from = (dir / "a").string();
  auto to = (dir / "b").string();
  WriteWholeFile(from, {1});
  WriteWholeFile(to, {2});
  // ReplaceFile moves a onto b, so b holds a's byte and a no longer exists.
  EXPECT_EQ(platform::ReplaceFile(from, to), 0);
  EXPECT_EQ(ReadWholeFile(to), std::vector<std::uint8_t>{1});
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(platform::RemoveFile(to + std::string(1, '\0') + "x"), EINVAL);
  EXPECT_TRUE(std::filesystem::exists(to));
  EXPECT_EQ(platform::RemoveFile(to), 0);
  EXPECT_EQ(platform::RemoveFile(to), ENOENT);
}

}  // namespace

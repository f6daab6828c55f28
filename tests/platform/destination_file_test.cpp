/*
 * Tests the destination-file functions. CreateDestinationFile makes only a file that does not yet
 * exist. When it refuses, it gives a null file and an errno value in CreateResult. WriteAll and
 * Finish return 0 or an errno. ReplaceFile and RemoveFile report their results the same way.
 */
#include "platform/destination_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

TEST(DestinationFileTest, WritesANewFileAndNeverOpensAnExistingOne) {
  TempDir dir;
  auto path = (dir / "new.bin").string();
  platform::CreateResult created = platform::CreateDestinationFile(path);
  ASSERT_NE(created.file, nullptr);
  std::vector<std::uint8_t> bytes = SeededBytes(70000, 1);
  EXPECT_EQ(created.file->WriteAll(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(created.file->Finish(), 0);
  EXPECT_EQ(ReadWholeFile(path), bytes);

  // A second create on the same path must fail with EEXIST and leave the 70000 bytes already
  // written untouched.
  platform::CreateResult again = platform::CreateDestinationFile(path);
  EXPECT_EQ(again.file, nullptr);
  EXPECT_EQ(again.error, EEXIST);
  EXPECT_EQ(ReadWholeFile(path), bytes);
  // A device node counts as existing too, so /dev/null is refused rather than opened.
  EXPECT_EQ(platform::CreateDestinationFile("/dev/null").error, EEXIST);
  EXPECT_EQ(platform::CreateDestinationFile((dir / "no/such/folder").string()).error, ENOENT);
  // A path with an embedded NUL is refused with EINVAL as a whole, not cut short at the NUL.
  EXPECT_EQ(platform::CreateDestinationFile(path + std::string(1, '\0') + "x").error, EINVAL);
}

TEST(DestinationFileTest, WriteFailureComesBackAsErrno) {
  TempDir dir;
  platform::CreateResult created = platform::CreateDestinationFile((dir / "big.bin").string());
  ASSERT_NE(created.file, nullptr);
  std::vector<std::uint8_t> bytes(8192, 7);
  // With the file size limit at 4096 bytes, the 8192-byte write is expected to come back as EFBIG.
  FileSizeLimit limit(4096);
  EXPECT_EQ(created.file->WriteAll(bytes.data(), bytes.size()), EFBIG);
}

TEST(DestinationFileTest, ReplaceAndRemove) {
  TempDir dir;
  auto from = (dir / "a").string();
  auto to = (dir / "b").string();
  WriteWholeFile(from, {1});
  WriteWholeFile(to, {2});
  EXPECT_EQ(platform::ReplaceFile(from, to), 0);
  EXPECT_EQ(ReadWholeFile(to), std::vector<std::uint8_t>{1});
  EXPECT_FALSE(std::filesystem::exists(from));
  // The NUL-bearing name is refused, and the real file at the same prefix is not removed.
  EXPECT_EQ(platform::RemoveFile(to + std::string(1, '\0') + "x"), EINVAL);
  EXPECT_TRUE(std::filesystem::exists(to));
  EXPECT_EQ(platform::RemoveFile(to), 0);
  // Removing a file that is already gone gives ENOENT, not 0.
  EXPECT_EQ(platform::RemoveFile(to), ENOENT);
}

}  // namespace

// The Windows platform layer against the system itself (under Wine in CI):
// files created new and dated, paths past MAX_PATH, image files reopened,
// sources read, and the destination check by identity, not by spelling.
#include <gtest/gtest.h>
#include <windows.h>
// <windows.h> names its own ReplaceFile as a macro.
#undef ReplaceFile

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/destination.h"
#include "platform/destination_check.h"
#include "platform/image_file.h"
#include "platform/source_device.h"
#include "platform/system_error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// Converts through u8string so the result is UTF-8 whatever the process code page, the form the
// platform functions are given throughout these tests.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Nanoseconds since 1970 of path's last-write time, as the file system
// keeps it (the standard library's answer has whole seconds only here).
std::int64_t WrittenAt(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS lets the same call open a folder, which the folder-date check below
  // needs; read-attributes access is enough for GetFileTime.
  HANDLE handle = CreateFileW(path.wstring().c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Returns -1 on any failure, which no expected date equals, so the EXPECT then fails rather than
  // passing by chance.
  if (handle == INVALID_HANDLE_VALUE) return -1;
  FILETIME written{};
  const bool read = GetFileTime(handle, nullptr, nullptr, &written) != 0;
  CloseHandle(handle);
  if (!read) return -1;
  // FILETIME splits one 64-bit count into two 32-bit halves.
  const std::int64_t steps = static_cast<std::int64_t>(written.dwHighDateTime) << 32 | written.dwLowDateTime;
  return (steps - 116444736000000000) * 100;  // from 100-nanosecond steps since 1601
}

// One OutputFile goes through Create, Write, Skip, SetTimes and Finish in that order, then the
// creation refusals and checks are tried.
TEST(WindowsFiles, CreatedNewWrittenWithHolesAndDated) {
  TempDir dir;
  const std::string path = Utf8(dir / "saved.bin");
  platform::OutputFile file;
  ASSERT_EQ(file.Create(path), 0);
  ASSERT_EQ(file.Write("head", 4), 0);
  // The skipped 4096 bytes are read back as zeros, making the file 4 + 4096 = 4100 bytes.
  ASSERT_EQ(file.Skip(4096), 0);
  // Seconds 1000000000 and nanoseconds 123456789 give 1000000000123456789 ns; the file system
  // truncates to 100-ns steps, so 1000000000123456700 is read back.
  ASSERT_EQ(file.SetTimes(std::nullopt, std::int64_t{1000000000}, 123456789), 0);
  ASSERT_EQ(file.Finish(), 0);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(dir / "saved.bin");
  ASSERT_EQ(bytes.size(), 4100u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "head");
  EXPECT_EQ(std::count(bytes.begin() + 4, bytes.end(), 0), 4096);
  // The file system keeps 100-nanosecond steps.
  EXPECT_EQ(WrittenAt(dir / "saved.bin"), 1000000000123456700);
  // 500 ns is a whole number of 100-ns steps, so the folder date comes back exact.
  ASSERT_EQ(platform::SetFolderModified(Utf8(dir.path()), 1500000000, 500), 0);
  EXPECT_EQ(WrittenAt(dir.path()), 1500000000000000500);
  EXPECT_EQ(platform::SetFolderModified(Utf8(dir / "missing"), 1, 0), ENOENT);

  platform::OutputFile again;
  EXPECT_EQ(again.Create(path), EEXIST);  // never over an existing file
  // A missing parent folder is classified apart from other creation errors.
  EXPECT_EQ(platform::ClassifyCreationError(again.Create(Utf8(dir / "missing" / "x"))),
            platform::CreationError::PathNotFound);
  // CheckNewFile tells an existing file, an existing folder and a free name apart.
  EXPECT_EQ(platform::CheckNewFile(path), EEXIST);
  EXPECT_EQ(platform::CheckNewFile(Utf8(dir.path())), EISDIR);
  EXPECT_EQ(platform::CheckNewFile(Utf8(dir / "new.bin")), 0);
  EXPECT_TRUE(platform::IsPlainFile(path));
  EXPECT_TRUE(platform::FreeBytes(Utf8(dir.path())).has_value());
}

// Each 60-character segment is created and checked in turn; the loop stops once the path reaches
// 400 characters, well past the 260 of MAX_PATH.
TEST(WindowsFiles, PathsLongerThanMaxPathWork) {
  TempDir dir;
  std::string folder = Utf8(dir.path());
  while (folder.size() < 400) {
    folder += "\\" + std::string(60, 'f');
    ASSERT_EQ(platform::MakeOrReuseFolder(folder), 0) << folder.size();
  }
  ASSERT_EQ(platform::MakeOrReuseFolder(folder), 0);  // an existing folder is reused
  EXPECT_EQ(platform::CheckFolder(folder), 0);
  const std::string path = folder + "/mixed/../file.txt";  // either slash, and ".." resolved
  platform::OutputFile file;
  ASSERT_EQ(file.Create(path), 0);
  ASSERT_EQ(file.Write("x", 1), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_TRUE(platform::IsPlainFile(folder + "\\file.txt"));
  EXPECT_EQ(platform::ReplaceFile(folder + "\\file.txt", folder + "\\moved.txt"), 0);
  EXPECT_EQ(platform::RemoveFile(folder + "\\moved.txt"), 0);
  // A second removal of the same name reports ENOENT rather than success.
  EXPECT_EQ(platform::RemoveFile(folder + "\\moved.txt"), ENOENT);

  const std::string deeper = folder + "\\a/b\\c";
  EXPECT_EQ(platform::CheckFolderToWrite(deeper), 0);  // nothing there yet, the folder above may be written
  ASSERT_EQ(platform::MakeFolders(deeper), 0);
  EXPECT_EQ(platform::CheckFolder(deeper), 0);
  EXPECT_EQ(platform::MakeFolders(deeper), 0);  // already there
  // The same OutputFile object is reused for further files after Close.
  ASSERT_EQ(file.Create(folder + "\\one.txt"), 0);
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(file.Create(folder + "\\two.txt"), 0);
  ASSERT_EQ(file.Close(), 0);
  // The rename is refused while the target exists, and the source keeps its name.
  EXPECT_EQ(platform::RenameNoReplace(folder + "\\one.txt", folder + "\\two.txt"), EEXIST);
  EXPECT_TRUE(platform::IsPlainFile(folder + "\\one.txt"));
  EXPECT_EQ(platform::RenameNoReplace(folder + "\\one.txt", folder + "\\three.txt"), 0);
  EXPECT_TRUE(platform::IsPlainFile(folder + "\\three.txt"));
  // A path running through an existing file reports ENOTDIR, not a created folder.
  EXPECT_EQ(platform::MakeFolders(folder + "\\two.txt\\x"), ENOTDIR);
}

// A write at 1 MiB then ExtendTo 2 MiB sets the length to 2097152 bytes; Reopen must then write at
// offset 0 without shortening the file, so both marks are read back.
TEST(WindowsFiles, ImagesAreWrittenAnywhereAndReopenedOnlyAsPlainFiles) {
  TempDir dir;
  const std::string path = Utf8(dir / "disk.qvi");
  {
    platform::ImageFile image;
    ASSERT_EQ(image.Create(path), 0);
    ASSERT_EQ(image.WriteAt(1 << 20, "end", 3), 0);
    ASSERT_EQ(image.ExtendTo(2 << 20), 0);
    EXPECT_EQ(image.Length(), 2u << 20);
    ASSERT_EQ(image.Close(), 0);
  }
  platform::ImageFile reopened;
  ASSERT_EQ(reopened.Reopen(path), 0);
  ASSERT_EQ(reopened.WriteAt(0, "start", 5), 0);
  ASSERT_EQ(reopened.Close(), 0);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(dir / "disk.qvi");
  ASSERT_EQ(bytes.size(), 2u << 20);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "start");
  EXPECT_EQ(std::string(bytes.begin() + (1 << 20), bytes.begin() + (1 << 20) + 3), "end");

  platform::ImageFile refused;
  EXPECT_EQ(refused.Create(path), EEXIST);
  // Reopen refuses a folder with EINVAL and a missing file with ENOENT, and Create refuses an
  // existing image.
  EXPECT_EQ(refused.Reopen(Utf8(dir.path())), EINVAL);
  EXPECT_EQ(refused.Reopen(Utf8(dir / "missing.qvi")), ENOENT);
  EXPECT_TRUE(platform::AllocatedBytesOf(path).has_value());
}

// 10000 seeded bytes read at offset 8192 with a 4096-byte buffer give a short read of 1808 bytes
// and no error; a read starting past the end gives 0 bytes.
TEST(WindowsSources, ImageFilesReadToTheirEndAndErrorsHaveTheSystemsWords) {
  TempDir dir;
  const std::vector<std::uint8_t> content = SeededBytes(10000, 7);
  WriteWholeFile(dir / "card.img", content);
  platform::OpenResult opened = platform::OpenSourceDevice(Utf8(dir / "card.img"));
  ASSERT_TRUE(opened.device) << opened.error;
  EXPECT_FALSE(opened.device->IsBlockDevice());
  EXPECT_EQ(opened.device->SizeInBytes(), 10000u);
  std::vector<std::uint8_t> buffer(4096);
  platform::ReadResult tail = opened.device->ReadAt(8192, buffer.data(), buffer.size());
  EXPECT_EQ(tail.error, 0);
  ASSERT_EQ(tail.bytesRead, 10000u - 8192);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1808, content.begin() + 8192));
  EXPECT_EQ(opened.device->ReadAt(20000, buffer.data(), 10).bytesRead, 0u);

  EXPECT_EQ(platform::OpenSourceDevice(Utf8(dir.path())).error, EISDIR);
  const int missing = platform::OpenSourceDevice(Utf8(dir / "none.img")).error;
  EXPECT_EQ(missing, ENOENT);
  EXPECT_FALSE(platform::SystemErrorText(missing).empty());
  // A drive letter and a physical-drive path count as block-device paths, an image file's path
  // does not.
  EXPECT_TRUE(platform::IsBlockDevicePath("D:"));
  EXPECT_TRUE(platform::IsBlockDevicePath("\\\\.\\PhysicalDrive0"));
  EXPECT_FALSE(platform::IsBlockDevicePath(Utf8(dir / "card.img")));
}

// CARD.IMG reached through out/.. with forward slashes names the same file as card.img, so both
// spellings must be refused.
TEST(WindowsDestinationCheck, TheSourceImageIsRefusedHoweverItIsSpelt) {
  TempDir dir;
  WriteWholeFile(dir / "card.img", SeededBytes(4096, 1));
  std::filesystem::create_directory(dir / "out");
  const platform::SourceIdentity source = platform::IdentifySource(Utf8(dir / "card.img"));
  ASSERT_EQ(source.kind, platform::SourceIdentity::Kind::RegularFile);

  std::string forward = Utf8(dir / "out" / ".." / "CARD.IMG");
  std::replace(forward.begin(), forward.end(), '\\', '/');
  for (const std::string& spelling : {Utf8(dir / "card.img"), forward}) {
    EXPECT_TRUE(platform::DestinationHazard(spelling, source).has_value()) << spelling;
  }
  // The folder holding an image is no part of it.
  EXPECT_FALSE(platform::DestinationHazard(Utf8(dir / "out"), source).has_value());
  // A file of the same name in another folder, or a name only sharing the prefix, is a different
  // file and passes.
  EXPECT_FALSE(platform::DestinationHazard(Utf8(dir / "out" / "card.img"), source).has_value());
  EXPECT_FALSE(platform::DestinationHazard(Utf8(dir / "card.img.copy"), source).has_value());
}

TEST(WindowsDestinationCheck, TheSourceDriveIsRefusedOtherDrivesAreNot) {
  // C: exists wherever this runs; saving from it onto itself is refused.
  const platform::SourceIdentity drive = platform::IdentifySource("\\\\.\\C:");
  // Opening C: as a device must yield its volumes; the destination check compares against them.
  ASSERT_EQ(drive.kind, platform::SourceIdentity::Kind::BlockDevice);
  ASSERT_FALSE(drive.volumes.empty());
  // Folders, a file deep on the drive in lower case with forward slashes, the device path and the
  // bare letter are all on the source volume.
  for (const char* destination : {"C:\\recovered", "c:/recovered/deeper/file.jpg", "\\\\.\\C:", "C:"}) {
    EXPECT_TRUE(platform::DestinationHazard(destination, drive).has_value()) << destination;
  }
  const platform::SourceIdentity letterOnly = platform::IdentifySource("c:");
  // A bare lower-case letter identifies the same volumes as the device path.
  EXPECT_EQ(letterOnly.volumes, drive.volumes);
  TempDir dir;  // the temporary folder lies on C: too
  EXPECT_TRUE(platform::DestinationHazard(Utf8(dir / "x"), drive).has_value());

  // A source on no drive of this machine refuses nothing there.
  platform::SourceIdentity elsewhere = drive;
  elsewhere.volumes = {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\"};
  EXPECT_FALSE(platform::DestinationHazard("C:\\recovered", elsewhere).has_value());
}

}  // namespace

#include "tests/support/deleted_files_volume.h"

#include "tests/support/tools.h"

void MakeFatWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch) {
  MakeSparseFile(volume, 32 << 20);
  MustRun({"mkfs.vfat", "-F", "16", volume.string()});
  const std::string image = volume.string();
  MustRun({"mmd", "-i", image, "::DCIM"});
  for (int i = 0; i < 4; ++i) {
    auto file = scratch / ("IMG_000" + std::to_string(i) + ".JPG");
    WriteWholeFile(file, SeededBytes(20000 + 3000 * i, i));
    MustRun({"mcopy", "-i", image, file.string(), "::DCIM/" + file.filename().string()});
  }
  MustRun({"mcopy", "-i", image, (scratch / "IMG_0000.JPG").string(), "::notes.txt"});
  MustRun({"mdel", "-i", image, "::DCIM/IMG_0001.JPG", "::DCIM/IMG_0003.JPG", "::notes.txt"});
}

std::string MakeNtfsWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch) {
  if (!HaveTool("mkntfs") || !HaveTool("ntfs-3g")) return "needs ntfs-3g";
  auto mountPoint = scratch / "mnt";
  std::filesystem::create_directory(mountPoint);
  MakeSparseFile(volume, 16 << 20);
  MustRun({"mkntfs", "-F", "-q", "-f", volume.string()});
  ToolResult mounted = RunTool({"ntfs-3g", volume.string(), mountPoint.string()});
  if (mounted.status != 0) return "ntfs-3g cannot mount here (needs root and FUSE): " + mounted.output;
  auto documents = mountPoint / "Documents";
  std::filesystem::create_directory(documents);
  for (int i = 0; i < 4; ++i) WriteWholeFile(documents / ("report" + std::to_string(i) + ".doc"), SeededBytes(9000 + 5000 * i, i));
  std::filesystem::remove(documents / "report1.doc");
  std::filesystem::remove(documents / "report2.doc");
  MustRun({"umount", mountPoint.string()});
  return "";
}

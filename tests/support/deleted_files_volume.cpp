/*
 * Builds small volume images with the real formatting tools and fills them with live and deleted
 * files for recovery tests. The FAT image is made directly in the image file with mtools; the NTFS
 * images are filled through an ntfs-3g mount and unmounted before returning, so the image file
 * holds the final state. The NTFS makers return a skip reason, or "" on success.
 * MakeNtfsWithSpilledFiles fills the caller's files vector, and GrowFilesInTurns writes those
 * files and records each one's record number in it.
 */
#include "tests/support/deleted_files_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/tools.h"

void MakeFatWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch) {
  // 32 << 20 is 33,554,432 bytes (32 MiB).
  MakeSparseFile(volume, 32 << 20);
  MustRun({"mkfs.vfat", "-F", "16", volume.string()});
  const std::string image = volume.string();
  MustRun({"mmd", "-i", image, "::DCIM"});
  for (int i = 0; i < 4; ++i) {
    // For i from 0 to 3 this gives IMG_0000.JPG to IMG_0003.JPG, of 20000, 23000, 26000 and 29000
    // bytes, each seeded by i.
    auto file = scratch / ("IMG_000" + std::to_string(i) + ".JPG");
    WriteWholeFile(file, SeededBytes(20000 + 3000 * i, i));
    MustRun({"mcopy", "-i", image, file.string(), "::DCIM/" + file.filename().string()});
  }
  // notes.txt at the root gets the same bytes as IMG_0000.JPG.
  MustRun({"mcopy", "-i", image, (scratch / "IMG_0000.JPG").string(), "::notes.txt"});
  // IMG_0000 and IMG_0002 stay live.
  MustRun({"mdel", "-i", image, "::DCIM/IMG_0001.JPG", "::DCIM/IMG_0003.JPG", "::notes.txt"});
}

std::string MakeNtfsWithDeletedFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch) {
  if (!HaveTool("mkntfs") || !HaveTool("ntfs-3g")) return "needs ntfs-3g";
  auto mountPoint = scratch / "mnt";
  std::filesystem::create_directory(mountPoint);
  MakeSparseFile(volume, 16 << 20);
  MustRun({"mkntfs", "-F", "-q", "-f", volume.string()});
  ToolResult mounted = RunTool({"ntfs-3g", volume.string(), mountPoint.string()});
  // The mount folder is left behind empty.
  if (mounted.status != 0) return "ntfs-3g cannot mount here (needs root and FUSE): " + mounted.output;
  auto documents = mountPoint / "Documents";
  std::filesystem::create_directory(documents);
  // The reports are 9000, 14000, 19000 and 24000 bytes; report0 and report3 survive the removals
  // below.
  for (int i = 0; i < 4; ++i) WriteWholeFile(documents / ("report" + std::to_string(i) + ".doc"), SeededBytes(9000 + 5000 * i, i));
  std::filesystem::remove(documents / "report1.doc");
  std::filesystem::remove(documents / "report2.doc");
  MustRun({"umount", mountPoint.string()});
  return "";
}

// Writing stops at the first short write, but every handle is still closed and stat'ed, so the
// record numbers are filled in where stat succeeds; st_ino is cut to 32 bits.
bool GrowFilesInTurns(const std::filesystem::path& folder, std::vector<SPILLEDFILE>& files) {
  constexpr std::size_t kCluster = 4096;
  std::vector<int> handles;
  std::size_t clusters = 0;
  for (const SPILLEDFILE& file : files) {
    handles.push_back(::open((folder / file.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    // The cluster count is floored, so a file's partial last cluster is never written.
    clusters = std::max(clusters, file.bytes.size() / kCluster);
  }
  bool written = true;
  for (std::size_t step = 0; step < clusters && written; ++step) {
    for (std::size_t i = 0; i < files.size() && written; ++i) {
      // A file with no whole cluster left at this step is skipped; a 2,048,000-byte file gets
      // steps 0 to 499.
      if ((step + 1) * kCluster > files[i].bytes.size()) continue;
      // The fsync that follows pushes this cluster out before the next file's cluster is written,
      // so the files' allocations interleave.
      written = ::write(handles[i], files[i].bytes.data() + step * kCluster, kCluster) == static_cast<ssize_t>(kCluster);
      ::fsync(handles[i]);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    ::close(handles[i]);
    struct stat status {};
    if (::stat((folder / files[i].name).c_str(), &status) == 0) files[i].record = static_cast<std::uint32_t>(status.st_ino);
  }
  return written;
}

std::string MakeNtfsWithSpilledFiles(const std::filesystem::path& volume, const std::filesystem::path& scratch,
                                     std::vector<SPILLEDFILE>& files) {
  if (!HaveTool("mkntfs") || !HaveTool("ntfs-3g")) return "needs ntfs-3g";
  const auto mountPoint = scratch / "spill-mnt";
  std::filesystem::create_directory(mountPoint);
  MakeSparseFile(volume, 48 << 20);
  MustRun({"mkntfs", "-F", "-Q", volume.string()});
  ToolResult mounted = RunTool({"ntfs-3g", volume.string(), mountPoint.string()});
  if (mounted.status != 0) return "ntfs-3g cannot mount here (needs root and FUSE): " + mounted.output;
  // This replaces whatever the caller passed in.
  files.assign(4, {});
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].name = "spill" + std::to_string(i);
    // Each file is 2,048,000 bytes (500 clusters), seeded 70 to 73.
    files[i].bytes = SeededBytes(4096 * 500, static_cast<std::uint32_t>(70 + i));
    // Indices 0 and 2 are marked for deletion.
    files[i].deleted = i % 2 == 0;
  }
  const bool written = GrowFilesInTurns(mountPoint, files);
  // Deleted after a fresh mount, as a user would on another day.
  MustRun({"umount", mountPoint.string()});
  // If this fails, the files are written but none is deleted.
  if (RunTool({"ntfs-3g", volume.string(), mountPoint.string()}).status != 0) return "ntfs-3g cannot mount it again";
  for (const SPILLEDFILE& file : files) {
    if (file.deleted) std::filesystem::remove(mountPoint / file.name);
  }
  MustRun({"umount", mountPoint.string()});
  // The write result is checked only now, so the deletions and the unmount happen either way.
  return written ? "" : "writing through ntfs-3g failed";
}

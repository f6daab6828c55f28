// Loading a scan-information file: the file is read whole into a new tree
// before anything in the engine changes, then the tree and volume record take
// the place of the current ones and the source is opened again by its name.
#include "engine/filesystems/file_system_table.h"
#include "engine/session/session_scan_info.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "engine/driver/scan_driver.h"
#include "engine/scaninfo/scan_info_reader.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "engine/volume/drive_discovery.h"
#include "engine/volume/file_system.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/source_names.h"
#include "engine/volume/wide_text.h"
#include "platform/drive_letters.h"
#include "platform/system_error.h"

namespace {

void ReportUnopenable(const ReopenTarget& target) {
  Host().Report(problem::ScanSourceNotAttached{Utf16ToUtf8(std::u16string{target.driveChar}),
                                               target.kind == SOURCE_LOGICAL_DRIVE});
}

// Whether the volume found now is the one the scan was made of: the same file
// system with the same layout (and, on NTFS, the same serial number), or for
// a whole disk the same size. Another file put in the image's place, or a
// reformatted disk, would have the scan's items read from the wrong data.
bool SameVolume(const VOLUMEGEOMETRY& recorded, const VOLUMEGEOMETRY& found) {
  if (recorded.fileSystemKind == FS_NONE) {
    return found.fileSystemKind == FS_NONE && found.totalSectors == recorded.totalSectors &&
           found.bytesPerSector == recorded.bytesPerSector;
  }
  const FileSystem* fileSystem = FindFileSystem(recorded.fileSystemKind);
  return fileSystem != nullptr && fileSystem->SameRecordedVolume(ToVolumeInfo(recorded), ToVolumeInfo(found));
}

void ReportReplaced(const std::u16string& sourceName) {
  Host().Report(problem::ScanSourceReplaced{Utf16ToUtf8(sourceName)});
}

void ReportUnreadable(const std::u16string& sourceName, int error) {
  Host().Report(problem::ScanSourceUnreadable{Utf16ToUtf8(sourceName), error});
}

// Why the volume's boot sector cannot be read where the scan found it (nor
// at its second place, when it has one); 0 when one of them can. A source
// that fails every read is not another volume: it is one that cannot be read.
int BootSectorReadError(const VOLUMEGEOMETRY& recorded) {
  const std::uint32_t sectorBytes = recorded.bytesPerSector != 0 ? recorded.bytesPerSector : 512;
  std::vector<std::uint8_t> sector(sectorBytes);
  int error = 0;
  for (std::uint64_t place : {recorded.volumeStartSector, recorded.alternateBootSector}) {
    if (place == 0 && error != 0) break;  // no second place
    std::uint64_t offset = 0;
    if (__builtin_mul_overflow(place, std::uint64_t{sectorBytes}, &offset)) return EINVAL;
    READREPORT report = session.device.Read(offset, sector);
    if (report.Clean()) return 0;
    error = report.FirstError() != 0 ? report.FirstError() : EIO;
  }
  return error;
}

// Opens the source named in the file: recognition looks for the boot sector
// where the scan found it, and what it finds must be what the scan recorded.
// A scan without a file system was made of a whole disk (or a whole-disk
// image), which opens as a physical drive; any other path opens as a volume
// image. A drive letter has no device here. When the source cannot be used,
// the session keeps the recorded volume without a device, so the tree still
// shows what it was made of, and nothing can be read.
void ReopenSource(const std::u16string& sourceName, const VOLUMEGEOMETRY& recorded) {
  ReopenTarget target = ClassifySourceName(sourceName, recorded.fileSystemKind == FS_NONE);
  if (target.kind == SOURCE_PHYSICAL_DRIVE && target.path.empty()) {
    // A lone digit numbers the disks as drive discovery lists them.
    std::optional<std::string> disk = PhysicalDiskPath(target.driveChar - u'0');
    if (disk.has_value()) target.path = Utf8ToUtf16(*disk);
  }
  if (target.kind == SOURCE_LOGICAL_DRIVE && platform::SystemHasDriveLetters()) target.path = WindowsDevicePath(sourceName);
  bool opened = false;
  if (target.path.empty()) {
    session.sourceName = sourceName;
    ReportUnopenable(target);
  } else {
    opened = OpenSource(target.driveChar, target.kind, target.path, recorded.volumeStartSector,
                        recorded.bytesPerSector, recorded.alternateBootSector) == 1;
    // A device that opened but no longer holds the volume (or holds another)
    // was replaced, unless it cannot be read at all; one that did not open
    // has been reported already.
    const bool replaced = opened ? !SameVolume(recorded, session.volume->Geometry()) : session.device.IsOpen();
    if (replaced) {
      const int readError = opened ? 0 : BootSectorReadError(recorded);
      if (readError != 0) {
        ReportUnreadable(sourceName, readError);
      } else {
        ReportReplaced(sourceName);
      }
    }
    opened = opened && !replaced;
    // What the scan recorded of a whole disk beyond its size stays as it was.
    if (opened && recorded.fileSystemKind == FS_NONE) {
      session.volume = std::make_shared<Volume>(session.device, recorded, nullptr);
    }
  }
  if (!opened) {
    session.device = SourceView();
    session.volume = std::make_shared<Volume>(SourceView(), recorded, FindFileSystem(recorded.fileSystemKind));
  }
}

}  // namespace

int LoadScanInfo(const std::string& path, std::string* failure, const std::function<void()>& beforeReplace) {
  std::string reason;
  platform::OpenResult opened = platform::OpenSourceDevice(path);
  if (opened.device == nullptr) {
    if (failure != nullptr) *failure = "Cannot open " + path + ": " + platform::SystemErrorText(opened.error);
    return 0;
  }
  LOADEDSCAN scan;
  if (!ReadScanInfo(*opened.device, scan, reason)) {
    if (failure != nullptr) *failure = path + ": " + reason;
    return 0;
  }
  if (beforeReplace) beforeReplace();
  FreeTree(session.itemRoot);
  session.itemRoot = scan.root;
  ReopenSource(scan.sourceName, GeometryFromVolumeInfo(scan.volumeInfo));
  AssignVolume(session.itemRoot, session.volume.get());
  return 1;
}

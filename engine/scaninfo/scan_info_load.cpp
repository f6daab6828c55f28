// Loading a scan-information file: the file is read whole into a new tree
// before anything in the engine changes, then the tree and volume record take
// the place of the current ones and the source is opened again by its name.
#include "engine/scaninfo/scan_info_file.h"

#include <optional>

#include "engine/scaninfo/scan_info_reader.h"
#include "engine/volume/drive_discovery.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/source_names.h"
#include "engine/volume/wide_text.h"
#include "platform/system_error.h"

namespace {

void ReportUnopenable(const ReopenTarget& target) {
  std::string text;
  if (target.kind == SOURCE_LOGICAL_DRIVE) {
    text = "The scan was made of drive " + Utf16ToUtf8(std::u16string{target.driveChar, u':'}) +
           ", which has no device on this system.";
  } else {
    text = "The scan was made of physical disk " + Utf16ToUtf8(std::u16string{target.driveChar}) +
           ", which is not attached.";
  }
  Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
}

// Opens the source named in the file. The loaded volume record stays in place,
// so recognition looks for the boot sector where the scan found it. A scan
// without a file system was made of a whole disk (or a whole-disk image), which
// opens as a physical drive; any other path opens as a volume image. A drive
// letter has no device here.
void ReopenSource(const std::u16string& sourceName) {
  engine.hSource.reset();
  FreeRunList(&engine.mftRunList);
  engine.clusterChain.clear();
  ReopenTarget target = ClassifySourceName(sourceName, engine.volumeInfo.fileSystemKind == FS_NONE);
  if (target.kind == SOURCE_PHYSICAL_DRIVE && target.path.empty()) {
    // A lone digit numbers the disks as drive discovery lists them.
    std::optional<std::string> disk = PhysicalDiskPath(target.driveChar - u'0');
    if (disk.has_value()) target.path = Utf8ToUtf16(*disk);
  }
  if (target.path.empty()) {
    engine.sourceName = sourceName;
    ReportUnopenable(target);
    return;
  }
  OpenSource(target.driveChar, target.kind, target.path);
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
  if (engine.itemIndex != nullptr) FreeIndex();
  FreeTree(engine.itemRoot);
  engine.itemRoot = scan.root;
  engine.volumeInfo = scan.volumeInfo;
  ReopenSource(scan.sourceName);
  return 1;
}

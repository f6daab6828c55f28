#include "engine/volume/sector_source.h"

#include <cerrno>
#include <cstring>

#include "engine/volume/boot_sector.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"
#include "platform/system_error.h"

const char* const kPermissionAdvice =
    "Reading a disk needs administrator rights: run the program as root, or add your user "
    "to the \"disk\" group and log in again.";

namespace {

void ReportOpenFailure(const std::string& path, int error) {
  std::string text = "Cannot open " + path + ": " + platform::SystemErrorText(error);
  // The advice is about disks; an unreadable image file is the file's own matter.
  if (platform::IsPermissionError(error) && platform::IsBlockDevicePath(path)) text += "\n" + std::string(kPermissionAdvice);
  Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
}

bool OpenDevice(const std::u16string& path) {
  std::string utf8 = Utf16ToUtf8(path);
  if (path.empty()) {
    // A Windows drive letter or disk number has no device on this system.
    ReportOpenFailure(Utf16ToUtf8(engine.sourceName), ENOENT);
    return false;
  }
  platform::OpenResult opened = platform::OpenSourceDevice(utf8);
  if (opened.device == nullptr) {
    ReportOpenFailure(utf8, opened.error);
    return false;
  }
  engine.hSource = std::move(opened.device);
  return true;
}

int OpenVolume(const std::u16string& path) {
  if (!OpenDevice(path)) return 0;
  if (!RecogniseVolume()) return 0;
  if (engine.volumeInfo.fileSystemKind == FS_NTFS && !LoadMftLayout()) return 0;
  return 1;
}

int OpenPhysical(const std::u16string& path) {
  if (!OpenDevice(path)) return 0;
  std::uint32_t sectorSize = engine.hSource->SectorSize();
  engine.volumeInfo.bytesPerSector = static_cast<std::uint16_t>(sectorSize);
  engine.volumeInfo.totalSectors = engine.hSource->SizeInBytes() / sectorSize;
  engine.volumeInfo.fileSystemKind = FS_NONE;
  return 1;
}

}  // namespace

int OpenSource(char16_t driveChar, int kind, const std::u16string& path) {
  engine.hSource.reset();
  switch (kind) {
    case SOURCE_LOGICAL_DRIVE:
      engine.sourceName = path.empty() ? std::u16string{driveChar, u':'} : path;
      return OpenVolume(path);
    case SOURCE_IMAGE_FILE:
      engine.sourceName = path;
      return OpenVolume(path);
    case SOURCE_PHYSICAL_DRIVE:
      engine.sourceName = path.empty() ? std::u16string{driveChar} : path;
      return OpenPhysical(path);
    default:
      return 0;
  }
}

int ReadSectorsQuietly(void* buffer, std::size_t byteCount, std::uint64_t firstSector) {
  std::memset(buffer, 0, byteCount);
  if (engine.hSource == nullptr) return EBADF;
  std::uint64_t offset = 0;
  bool overflow = __builtin_mul_overflow(firstSector, engine.volumeInfo.bytesPerSector, &offset);
  // Beyond the end there is nothing to read: the buffer keeps its zeros, as a
  // short read would leave it. Damaged sector numbers end up here.
  if (overflow || offset >= engine.hSource->SizeInBytes()) return 0;
  return engine.hSource->ReadAt(offset, buffer, byteCount).error;
}

int ReadSectors(void* buffer, std::uint32_t byteCount, std::uint64_t firstSector) {
  int error = ReadSectorsQuietly(buffer, byteCount, firstSector);
  if (error != 0) {
    Host().ShowMessage(platform::SystemErrorText(error), "Error", platform::MessageIcon::Error);
    throw ReadFailure(platform::SystemErrorText(error));
  }
  return 0;
}

int ResetEngine() {
  engine.hSource.reset();
  engine.hCatalogue.reset();
  FreeRunList(&engine.mftRunList);
  engine.signatureList.clear();
  FreeIndex();
  FreeTree(engine.itemRoot);
  engine.itemRoot = nullptr;
  engine.clusterChain.clear();
  engine.volumeInfo = VOLUMEINFO{};
  return 1;
}

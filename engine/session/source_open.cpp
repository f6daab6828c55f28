#include "engine/session/source_open.h"

#include <cerrno>

#include "engine/filesystems/volume_opening.h"
#include "engine/imaging/unread_bytes.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/volume_info.h"
#include "engine/volume/wide_text.h"
#include "platform/source_device.h"

namespace {

void ReportOpenFailure(const std::string& path, int error) {
  Host().Report(problem::SourceOpenFailed{path, error, platform::IsBlockDevicePath(path)});
}

// An image made by Create Image has a map beside it saying which of its
// bytes were never read from the drive; reads of those then report them
// unread, so scans and saves know what is missing instead of taking zeros
// for data.
void AttachImageMap(const std::string& path) {
  UNREADBYTES unread = LoadUnreadBytes(path);
  if (unread.problem) Host().Report(*unread.problem);
  if (unread.hasMap && !unread.extents.empty()) session.device = session.device.WithUnreadMap(UnreadMapOf(unread));
}

void ForgetVolume() {
  session.volume.reset();
  session.intactJudge.reset();
}

// Opens path, as the bytes given, as the session's device.
bool OpenDevice(const std::string& path) {
  platform::OpenResult opened = platform::OpenSourceDevice(path);
  if (opened.device == nullptr) {
    ReportOpenFailure(path, opened.error);
    return false;
  }
  session.device = SourceView(std::shared_ptr<platform::SourceDevice>(std::move(opened.device)));
  if (!session.device.Device()->IsBlockDevice()) AttachImageMap(path);
  return true;
}

// A recorded name opens the bytes it was made from, not a re-encoding of
// them: a path that is not UTF-8 must still open the file it names.
bool OpenNamedDevice(const std::u16string& name) {
  if (name.empty()) {
    // A Windows drive letter or disk number has no device on this system.
    ReportOpenFailure(Utf16ToUtf8(session.sourceName), ENOENT);
    return false;
  }
  return OpenDevice(NameToPath(name));
}

void ForgetSource() {
  session.device = SourceView();
  ForgetVolume();
}

// An image cut short (a copy that stopped early) still opens; what it lacks
// reads as zeros, so the person is told once, here, and every read of the
// missing part counts it as unread.
void WarnIfTruncated(const Volume& volume) {
  const std::uint64_t missing = volume.MissingSectors();
  if (missing == 0) return;
  Host().Report(problem::SourceShorter{missing});
}

// Where a volume lies on its device.
struct VolumePlace {
  std::uint64_t startSector;
  std::uint64_t alternateSector;
  std::uint32_t sectorBytes;
};

int RecogniseVolume(const VolumePlace& place) {
  ForgetVolume();
  if (!session.device.IsOpen()) return 0;
  std::unique_ptr<Volume> volume = OpenVolumeAt(session.device, place.startSector, place.alternateSector, place.sectorBytes);
  if (volume == nullptr) return 0;
  WarnIfTruncated(*volume);
  session.volume = std::move(volume);
  return 1;
}

int OpenVolume(const std::u16string& path, const VolumePlace& place) {
  return OpenNamedDevice(path) ? RecogniseVolume(place) : 0;
}

int OpenPhysical(const std::u16string& path) {
  return OpenNamedDevice(path) ? UseWholeSessionDevice() : 0;
}

}  // namespace

int OpenSource(char16_t driveChar, int kind, const std::u16string& path, std::uint64_t startSector,
               std::uint32_t sectorBytes, std::uint64_t alternateSector) {
  const VolumePlace place{startSector, alternateSector, sectorBytes};
  ForgetSource();
  switch (kind) {
    case SOURCE_LOGICAL_DRIVE:
      session.sourceName = path.empty() ? std::u16string{driveChar, u':'} : path;
      return OpenVolume(path, place);
    case SOURCE_IMAGE_FILE:
      session.sourceName = path;
      return OpenVolume(path, place);
    case SOURCE_PHYSICAL_DRIVE:
      session.sourceName = path.empty() ? std::u16string{driveChar} : path;
      return OpenPhysical(path);
    default:
      return 0;
  }
}

bool OpenSessionDevice(const std::string& path) {
  ForgetSource();
  session.sourceName = PathToName(path);
  return OpenDevice(path);
}

int RecogniseSessionVolume(std::uint64_t startSector, std::uint32_t sectorBytes, std::uint64_t alternateSector) {
  return RecogniseVolume({startSector, alternateSector, sectorBytes});
}

int UseWholeSessionDevice() {
  ForgetVolume();
  if (!session.device.IsOpen()) return 0;
  session.volume = OpenWholeDevice(session.device);
  return 1;
}

int ResetEngine() {
  session.intactJudge.reset();
  session.volume.reset();
  session.device = SourceView();
  session.catalogue.reset();
  session.signatureList.clear();
  FreeTree(session.itemRoot);
  session.itemRoot = nullptr;
  return 1;
}

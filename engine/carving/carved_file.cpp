// Found files and the folders they are sorted into.
#include <algorithm>
#include <string>

#include "engine/carving/carving_loop.h"
#include "engine/volume/file_system.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/volume.h"

namespace {

constexpr std::uint64_t kSizeWhenNothingIsKnown = 2097152;

std::u16string Widen(const char* text, std::size_t capacity) {
  std::u16string wide;
  for (std::size_t i = 0; i < capacity && text[i] != '\0'; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
  return wide;
}

NODE* FindOrCreateFolder(NODE* parent, const std::u16string& name) {
  for (NODE* child = parent->child; child != nullptr; child = child->next) {
    if (child->IsFolder() && child->name == name) return child;
  }
  NODE* folder = NewNode();
  folder->flags = NODE_FOLDER | NODE_LIVE;
  folder->parentId = parent->id;
  SetNodeName(*folder, name);
  LinkChild(parent, folder);
  return folder;
}

std::uint64_t CarvedSize(const Volume& volume, const FILESIGNATURE& record, std::uint64_t firstSector,
                         std::uint64_t measuredSize) {
  std::uint64_t size = measuredSize         ? measuredSize
                       : record.userSize    ? record.userSize
                       : record.defaultSize ? record.defaultSize
                                            : kSizeWhenNothingIsKnown;
  // A file never runs past the end of the volume it was found in, nor past the
  // device's (a damaged boot sector may claim more sectors than it holds).
  const std::uint64_t end = std::min(volume.Geometry().EndSector(), volume.DeviceSectors());
  const std::uint32_t sectorSize = volume.SectorBytes();
  if (firstSector >= end) return 0;
  if (size > (end - firstSector) * sectorSize) size = (end - firstSector) * sectorSize;
  return size;
}

}  // namespace

int AddCarvedFile(const Volume& volume, NODE* rawData, std::uint64_t firstSector, const FILESIGNATURE& record,
                  std::uint64_t measuredSize) {
  std::u16string extension = Widen(record.extension, sizeof record.extension);
  NODE* category = FindOrCreateFolder(rawData, Widen(record.category, sizeof record.category));
  NODE* extensionFolder = FindOrCreateFolder(category, extension);
  NODE* file = NewNode();
  file->flags = 0;
  file->parentId = extensionFolder->id;
  std::u16string name = Widen(std::to_string(firstSector).c_str(), 32) + u"." + extension;
  SetNodeName(*file, name);
  const FileSystem* fileSystem = volume.Driver();
  file->carvedOrigin = fileSystem == nullptr ? ORIGIN_CARVED_RAW : ORIGIN_CARVED_VOLUME;
  // Scan-information files of volumes that keep no locations keep the sector in the id.
  if (fileSystem != nullptr && !fileSystem->StoresLocations()) {
    file->id = static_cast<std::uint32_t>(firstSector);
  } else {
    AddLocation(file, firstSector, 0);
  }
  file->size = CarvedSize(volume, record, firstSector, measuredSize);
  LinkChild(extensionFolder, file);
  return 1;
}

/*
 * Decides whether writing at a path can reach the source, from stat results and the storage layers
 * under the destination. The destination is first compared with the source itself: a block device
 * is matched by its own device number and by the files behind it, and a regular file by its device
 * and inode. Next, the folder that holds or will hold the destination is located, and the block
 * devices and files under its file system are compared with the source. Finally, layers that
 * cannot all be traced are refused, unless the source is known to have no other writers.
 */
#include "platform/destination_check.h"

#include <algorithm>
#include <sys/stat.h>


namespace platform {
namespace {

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link is judged by what it leads to, as the kernel will when writing.
  if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// The folder a new file at path is created in, spelt so that the kernel
// resolves it as it will when the file is made ("a/link/../b" keeps its "..");
// when that folder is missing too, the nearest one above it that exists.
std::string ExistingFolderAbove(std::string path) {
  // Always starts from the parent and never from path itself. Example: for "/m/x/new/f" with only
  // "/m/x" existing, "/m/x/new" fails and the loop returns "/m/x". "/" or "." is returned even
  // when it does not exist.
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (StatOf(parent) || parent == path) return parent;
    path = std::move(parent);
  }
}

bool ReadsSourceFile(const std::vector<FileStretch>& written, const SourceIdentity& source) {
  // Any overlap between any written stretch and any source stretch counts; an empty list on either
  // side gives false.
  for (const FileStretch& stretch : written) {
    for (const FileStretch& read : source.files) {
      if (stretch.Overlaps(read)) return true;
    }
  }
  return false;
}

bool IsSourceDevice(dev_t device, const SourceIdentity& source) {
  return std::find(source.devices.begin(), source.devices.end(), device) != source.devices.end();
}

// The destination names the source, or a device over the source's bytes.
bool IsSourceItself(const struct stat& place, const SourceIdentity& source) {
  if (S_ISBLK(place.st_mode)) {
    // st_rdev is the device the node stands for, not the one holding the node, so any block device
    // node over the source matches.
    return IsSourceDevice(place.st_rdev, source) || ReadsSourceFile(BackingFiles(place.st_rdev), source);
  }
  // Folders, character devices and other kinds are never the source here; folders are checked
  // later through their layers.
  return S_ISREG(place.st_mode) && ReadsSourceFile({{place.st_dev, place.st_ino, 0, 0}}, source);
}

bool OnSourceDevice(const StorageLayers& layers, const SourceIdentity& source) {
  return std::any_of(layers.blockDevices.begin(), layers.blockDevices.end(),
                     [&source](dev_t device) { return IsSourceDevice(device, source); });
}

std::string HeldSourceHazard(const std::string& destinationPath, const SourceIdentity& source) {
  const std::string untraceable = "The file system of " + destinationPath +
                                  " writes where the system cannot show (FUSE, network or overlay); a folder on "
                                  "another drive is safe.";
  // Reached only when writers is not None: Present gives the in-use message, and any other state
  // gives the cannot-be-told one.
  if (source.writers == SourceIdentity::Writers::Present) {
    return source.path +
           " is in use by another program (it is mounted or attached read-write); anything written through that "
           "program may overwrite the deleted files. Unmount it or attach it read-only first. " +
           untraceable;
  }
  return "Whether another program holds " + source.path + " open for writing cannot be told. " + untraceable;
}

}  // namespace

std::optional<std::string> DestinationHazard(const std::string& destinationPath, const SourceIdentity& source) {
  // An InMemory source has no device or file that writing could reach.
  if (source.kind == SourceIdentity::Kind::InMemory) return std::nullopt;
  std::optional<struct stat> itself = StatOf(destinationPath);
  if (itself && IsSourceItself(*itself, source)) {
    return destinationPath + " is the source being recovered from.";
  }
  // An existing folder is checked as it is; an existing file or a path not made yet is checked
  // through the folder above it.
  const std::string folder = itself && S_ISDIR(itself->st_mode) ? destinationPath : ExistingFolderAbove(destinationPath);
  const StorageLayers layers = LayersUnder(folder);
  if (OnSourceDevice(layers, source)) {
    return destinationPath + " is on the drive being recovered from (" + source.path +
           "); writing there could overwrite the deleted files still to be recovered.";
  }
  if (ReadsSourceFile(layers.files, source)) {
    return destinationPath + " is inside a file system mounted from the image being recovered from (" + source.path +
           "); writing there would change the image.";
  }
  // Untraceable layers are allowed only when the source is known to have no other writer.
  if (layers.unprovable && source.writers != SourceIdentity::Writers::None) {
    return HeldSourceHazard(destinationPath, source);
  }
  return std::nullopt;
}

}  // namespace platform

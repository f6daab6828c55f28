// Writing a scan-information file. The tree is walked with an explicit stack in
// the file's group order, and the bytes go out through one buffer, so a tree of
// millions of nodes costs neither deep recursion nor a copy of itself in memory.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstring>
#include <string_view>
#include <span>
#include <vector>

#include "engine/scaninfo/scan_info_file.h"
#include "engine/scaninfo/scan_info_format.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/file_system.h"
#include "engine/volume/wide_text.h"
#include "platform/destination.h"
#include "platform/destination_check.h"
#include "platform/source_device.h"
#include "platform/system_error.h"

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

class ScanInfoWriter {
 public:
  explicit ScanInfoWriter(platform::OutputFile& file) : file_(file) { pending_.reserve(kFlushSize + 1024); }

  void Bytes(std::span<const std::uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= kFlushSize) Flush();
  }
  void U16(std::uint16_t value) { Bytes(std::array<std::uint8_t, 2>{Low(value), Low(value >> 8)}); }
  // The name's length in characters, then its UTF-16LE code units. Node names
  // are cut where the reader would refuse them; a path fits its 16-bit count.
  void Name(std::u16string_view name, std::size_t limit = MAX_NAME_LENGTH) {
    name = name.substr(0, limit);
    U16(static_cast<std::uint16_t>(name.size()));
    for (char16_t unit : name) U16(unit);
  }
  void Node(const NODE& node, bool withLocations) {
    std::array<std::uint8_t, sizeof(NODERECORD)> record{};
    auto put = [&record](std::size_t offset, auto value) { WriteLe(std::span(record), offset, value); };
    put(offsetof(NODERECORD, size), node.size);
    put(offsetof(NODERECORD, nextMarker), Marker(node.next != nullptr));
    put(offsetof(NODERECORD, childMarker), Marker(node.child != nullptr));
    put(offsetof(NODERECORD, locationsMarker), Marker(withLocations && node.locations != nullptr));
    put(offsetof(NODERECORD, id), node.id);
    put(offsetof(NODERECORD, parentId), node.parentId);
    put(offsetof(NODERECORD, creationDate), node.creationDate);
    put(offsetof(NODERECORD, accessDate), node.accessDate);
    put(offsetof(NODERECORD, flags), node.flags);
    put(offsetof(NODERECORD, nameLength), static_cast<std::uint8_t>(std::min(node.name.size(), MAX_NAME_LENGTH)));
    put(offsetof(NODERECORD, checked), node.checked);
    put(offsetof(NODERECORD, carvedOrigin), node.carvedOrigin);
    Bytes(record);
    times_.push_back(node.modified);
  }
  // The block of the modification times of every node written, in order.
  void Times() {
    Bytes(SCANINFO_TIMES_TAG);
    std::array<std::uint8_t, 8> value{};
    WriteLe(std::span(value).first<4>(), 0, static_cast<std::uint32_t>(times_.size()));
    Bytes(std::span(value).first<4>());
    for (std::int64_t time : times_) {
      WriteLe(std::span(value), 0, static_cast<std::uint64_t>(time));
      Bytes(value);
    }
  }
  void Location(const LOCATION& location) {
    std::array<std::uint8_t, sizeof(LOCATIONRECORD)> record{};
    WriteLe(std::span(record), offsetof(LOCATIONRECORD, firstSectorLow), static_cast<std::uint32_t>(location.firstSector));
    WriteLe(std::span(record), offsetof(LOCATIONRECORD, firstSectorHigh), static_cast<std::uint32_t>(location.firstSector >> 32));
    WriteLe(std::span(record), offsetof(LOCATIONRECORD, next), Marker(location.next != nullptr));
    WriteLe(std::span(record), offsetof(LOCATIONRECORD, attributeOffset), location.attributeOffset);
    Bytes(record);
  }
  // Writes what is buffered; 0 or the errno of the first failed write.
  int Flush() {
    if (error_ == 0 && !pending_.empty()) error_ = file_.Write(pending_.data(), pending_.size());
    pending_.clear();
    return error_;
  }

 private:
  static std::uint8_t Low(unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); }
  static std::uint32_t Marker(bool set) { return set ? MARKER_SET : 0; }

  platform::OutputFile& file_;
  std::vector<std::uint8_t> pending_;
  std::vector<std::int64_t> times_;
  int error_ = 0;
};

void WriteHeader(ScanInfoWriter& out, const SCANINFOCONTENT& content) {
  const NODE& root = content.root;
  out.Bytes(SCANINFO_HEADER);
  out.Name(content.sourceName, 0xFFFF);
  std::array<std::uint8_t, sizeof(VOLUMEINFO)> volume{};
  std::memcpy(volume.data(), &content.volume, sizeof(VOLUMEINFO));
  out.Bytes(volume);
  out.Node(root, false);
  out.Name(root.name);
}

// Every folder's group, the root's first, each folder's before its subfolders'.
void WriteGroups(ScanInfoWriter& out, const NODE* root, bool withLocations) {
  std::vector<const NODE*> folders{root};
  std::vector<const NODE*> withChildren;
  while (!folders.empty()) {
    const NODE* folder = folders.back();
    folders.pop_back();
    withChildren.clear();
    for (const NODE* child = folder->child; child != nullptr; child = child->next) {
      out.Node(*child, withLocations);
      out.Name(child->name);
      if (withLocations) {
        for (const LOCATION* l = child->locations; l != nullptr; l = l->next) out.Location(*l);
      }
      if (child->child != nullptr) withChildren.push_back(child);
    }
    folders.insert(folders.end(), withChildren.rbegin(), withChildren.rend());
  }
}

int Fail(std::string* failure, const std::string& path, int error) {
  if (failure != nullptr) *failure = "Cannot write " + path + ": " + platform::SystemErrorText(error);
  return 0;
}

// A save cut short by a crash leaves "<name>.partial" behind. One that holds
// nothing but the start of a scan-information file is our own, and goes;
// anything else there is left alone.
bool IsStalePartial(const std::string& partial) {
  if (!platform::IsPlainFile(partial)) return false;
  platform::OpenResult opened = platform::OpenSourceDevice(partial);
  if (opened.device == nullptr) return false;
  std::array<std::uint8_t, SCANINFO_HEADER.size()> start{};
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(opened.device->SizeInBytes(), start.size()));
  platform::ReadResult read = opened.device->ReadAt(0, start.data(), length);
  return read.error == 0 && read.bytesRead == length && std::equal(start.begin(), start.begin() + length, SCANINFO_HEADER.begin());
}

int CreatePartial(platform::OutputFile& file, const std::string& partial) {
  int error = file.Create(partial);
  if (error == EEXIST && IsStalePartial(partial) && platform::RemoveFile(partial) == 0) error = file.Create(partial);
  return error;
}

}  // namespace

int WriteScanInfo(const std::string& path, const SCANINFOCONTENT& content, const platform::SourceIdentity& source,
                  std::string* failure) {
  // Never onto the source: not over it, not into a file system it holds or lies on.
  if (std::optional<std::string> hazard = platform::DestinationHazard(path, source)) {
    if (failure != nullptr) *failure = *hazard;
    return 0;
  }
  const std::string partial = path + ".partial";
  platform::OutputFile file;
  if (int error = CreatePartial(file, partial); error != 0) return Fail(failure, partial, error);
  ScanInfoWriter out(file);
  WriteHeader(out, content);
  WriteGroups(out, &content.root, StoresLocations(content.volume.fileSystemKind));
  out.Times();
  int error = out.Flush();
  int finishError = file.Finish();
  if (error == 0) error = finishError;
  if (error == 0) error = platform::ReplaceFile(partial, path);
  if (error != 0) {
    platform::RemoveFile(partial);
    return Fail(failure, path, error);
  }
  return 1;
}

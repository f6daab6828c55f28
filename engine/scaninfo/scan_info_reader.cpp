// Design note: a scan-information file is untrusted input. Every field is read
// through a cursor that refuses to pass the end of the file, a group is built
// into the tree as it is read (so freeing a half-read tree is the ordinary
// FreeTree), and the folders still to read wait on an explicit stack with
// their depth, so neither a long file nor a deep one can exhaust the call stack.
#include "engine/scaninfo/scan_info_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/filesystems/file_system_table.h"
#include "engine/scaninfo/scan_info_format.h"
#include "engine/volume/byte_reader.h"
#include "engine/volume/file_system.h"
#include "engine/volume/item_tree.h"
#include "platform/system_error.h"

namespace {

constexpr std::size_t kReadSize = 1 << 20;

class FileCursor {
 public:
  explicit FileCursor(platform::SourceDevice& source) : source_(source), size_(source.SizeInBytes()) {}

  // Copies the next out.size() bytes; false when the file ends first or a read fails.
  bool Take(std::span<std::uint8_t> out) {
    std::size_t copied = 0;
    while (copied < out.size()) {
      if (next_ == buffer_.size() && !Refill()) return false;
      std::size_t count = std::min(out.size() - copied, buffer_.size() - next_);
      std::memcpy(out.data() + copied, buffer_.data() + next_, count);
      next_ += count;
      copied += count;
    }
    return true;
  }
  bool AtEnd() const { return next_ == buffer_.size() && filePosition_ == size_; }
  std::uint64_t Position() const { return filePosition_ - (buffer_.size() - next_); }
  int Error() const { return error_; }

 private:
  bool Refill() {
    if (filePosition_ >= size_) return false;
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, size_ - filePosition_));
    buffer_.assign(count, 0);
    platform::ReadResult result = source_.ReadAt(filePosition_, buffer_.data(), count);
    if (result.error != 0 || result.bytesRead != count) {
      error_ = result.error;
      buffer_.clear();
      return false;
    }
    filePosition_ += count;
    next_ = 0;
    return true;
  }

  platform::SourceDevice& source_;
  std::uint64_t size_;
  std::uint64_t filePosition_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;
  int error_ = 0;
};

struct PendingFolder {
  NODE* folder;
  std::size_t depth;  // of the folder's children; the root's children are at depth 1
};

class ScanInfoReader {
 public:
  ScanInfoReader(platform::SourceDevice& source, std::string& failure) : in_(source), failure_(failure) {}

  bool Read(LOADEDSCAN& scan) {
    if (!ReadHeader(scan)) return false;
    scan.root = NewNode();
    bool rootHasChildren = false;
    if (!ReadNode(*scan.root, rootHasChildren)) return false;
    withLocations_ = StoresLocations(scan.volumeInfo.fileSystemKind);
    std::vector<PendingFolder> pending;
    if (rootHasChildren) pending.push_back({scan.root, 1});
    while (!pending.empty()) {
      PendingFolder next = pending.back();
      pending.pop_back();
      if (next.depth > SCANINFO_MAX_DEPTH) return Fail("the tree is deeper than any real one");
      if (!ReadGroup(next, pending)) return false;
    }
    if (!in_.AtEnd() && !ReadTimes()) return false;
    if (!in_.AtEnd()) return Fail("bytes follow the last group at offset " + std::to_string(in_.Position()));
    return true;
  }

 private:
  bool Fail(const std::string& reason) {
    failure_ = reason;
    return false;
  }
  bool Cut(const char* what) {
    if (in_.Error() != 0) return Fail(platform::SystemErrorText(in_.Error()));
    return Fail(std::string("the file ends inside ") + what + " at offset " + std::to_string(in_.Position()));
  }

  bool ReadU16(std::uint16_t& value, const char* what) {
    std::array<std::uint8_t, 2> bytes{};
    if (!in_.Take(bytes)) return Cut(what);
    value = Le16(bytes, 0);
    return true;
  }

  bool ReadName(std::u16string& name, std::size_t limit, const char* what) {
    std::uint16_t length = 0;
    if (!ReadU16(length, what)) return false;
    if (length > limit) return Fail(std::string(what) + " is longer than any name can be");
    std::vector<std::uint8_t> bytes(std::size_t{length} * 2);
    if (!in_.Take(bytes)) return Cut(what);
    name.resize(length);
    for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char16_t>(Le16(bytes, 2 * i));
    return true;
  }

  bool ReadHeader(LOADEDSCAN& scan) {
    std::array<std::uint8_t, SCANINFO_HEADER.size()> header{};
    if (!in_.Take(header)) return Cut("the header");
    if (header != SCANINFO_HEADER) return Fail("the file does not begin with the signature and marker");
    // The source name is a path on this system, which may be longer than a node's name.
    if (!ReadName(scan.sourceName, 0xFFFF, "the source name")) return false;
    std::array<std::uint8_t, sizeof(VOLUMEINFO)> volume{};
    if (!in_.Take(volume)) return Cut("the volume record");
    std::memcpy(&scan.volumeInfo, volume.data(), sizeof(VOLUMEINFO));
    return true;
  }

  // Reads one node record and its name into node; hasChildren reports the children marker.
  bool ReadNode(NODE& node, bool& hasChildren, bool* hasNext = nullptr, bool* hasLocations = nullptr) {
    std::array<std::uint8_t, sizeof(NODERECORD)> record{};
    if (!in_.Take(record)) return Cut("a node record");
    node.size = Le64(record, offsetof(NODERECORD, size));
    node.id = Le32(record, offsetof(NODERECORD, id));
    node.parentId = Le32(record, offsetof(NODERECORD, parentId));
    node.creationDate = Le16(record, offsetof(NODERECORD, creationDate));
    node.accessDate = Le16(record, offsetof(NODERECORD, accessDate));
    node.flags = Le8(record, offsetof(NODERECORD, flags));
    node.checked = Le8(record, offsetof(NODERECORD, checked));
    node.carvedOrigin = Le8(record, offsetof(NODERECORD, carvedOrigin));
    hasChildren = Le32(record, offsetof(NODERECORD, childMarker)) != 0;
    read_.push_back(&node);
    if (hasNext != nullptr) *hasNext = Le32(record, offsetof(NODERECORD, nextMarker)) != 0;
    if (hasLocations != nullptr) *hasLocations = Le32(record, offsetof(NODERECORD, locationsMarker)) != 0;
    return ReadName(node.name, MAX_NAME_LENGTH, "a name");
  }

  // The block of modification times after the last group, when it is there.
  bool ReadTimes() {
    const std::uint64_t at = in_.Position();
    std::array<std::uint8_t, 8> head{};
    if (!in_.Take(head) || !std::equal(SCANINFO_TIMES_TAG.begin(), SCANINFO_TIMES_TAG.end(), head.begin())) {
      return Fail("bytes follow the last group at offset " + std::to_string(at));
    }
    if (Le32(head, 4) != read_.size()) return Fail("the block of times does not count one time for each node");
    std::array<std::uint8_t, 8> value{};
    for (NODE* node : read_) {
      if (!in_.Take(value)) return Cut("the block of times");
      node->modified = static_cast<std::int64_t>(Le64(value, 0));
    }
    return true;
  }

  // Appends entries to node's list until one says it is the last.
  bool ReadLocations(NODE& node) {
    LOCATION** tail = &node.locations;
    bool more = true;
    while (more) {
      std::array<std::uint8_t, sizeof(LOCATIONRECORD)> entry{};
      if (!in_.Take(entry)) return Cut("a location entry");
      std::uint64_t low = Le32(entry, offsetof(LOCATIONRECORD, firstSectorLow));
      std::uint64_t high = Le32(entry, offsetof(LOCATIONRECORD, firstSectorHigh));
      *tail = new LOCATION{low | (high << 32), nullptr, Le16(entry, offsetof(LOCATIONRECORD, attributeOffset))};
      tail = &(*tail)->next;
      more = Le32(entry, offsetof(LOCATIONRECORD, next)) != 0;
    }
    return true;
  }

  // Reads the children of one folder, linking each as it comes, and queues
  // those with children so the first of them is read next.
  bool ReadGroup(const PendingFolder& group, std::vector<PendingFolder>& pending) {
    std::size_t firstQueued = pending.size();
    NODE** link = &group.folder->child;
    bool hasNext = true;
    while (hasNext) {
      NODE* node = NewNode();
      node->parent = group.folder;
      *link = node;
      link = &node->next;
      bool hasChildren = false;
      bool hasLocations = false;
      if (!ReadNode(*node, hasChildren, &hasNext, &hasLocations)) return false;
      if (withLocations_ && hasLocations && !ReadLocations(*node)) return false;
      if (hasChildren) pending.push_back({node, group.depth + 1});
    }
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstQueued), pending.end());
    return true;
  }

  FileCursor in_;
  std::string& failure_;
  bool withLocations_ = false;
  std::vector<NODE*> read_;  // every node in the order of its record
};

}  // namespace

bool ReadScanInfo(platform::SourceDevice& source, LOADEDSCAN& scan, std::string& failure) {
  ScanInfoReader reader(source, failure);
  if (reader.Read(scan)) return true;
  FreeTree(scan.root);
  scan.root = nullptr;
  return false;
}

bool StoresLocations(std::uint8_t fileSystemKind) {
  const FileSystem* fileSystem = FindFileSystem(fileSystemKind);
  return fileSystem == nullptr ? fileSystemKind == FS_NONE : fileSystem->StoresLocations();
}

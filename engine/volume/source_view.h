#pragma once
// A read-only view of a byte range of a device: a whole disk, a partition
// inside it, or a volume at an offset. Several views may share one device.
//
// Reads never raise and never tell anyone: they fill the caller's buffer,
// zeros wherever nothing could be read, and report the ranges they could not
// read with the errno of each. The operation that asked decides what a gap
// means (stop, count and go on, or ask the person) and tells the host once.
// A view may carry a map of regions known to be unreadable (the holes an
// imaging left in an image file): those read as zeros and are reported as
// unread even though the image file itself reads fine there.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/source_device.h"

// A range of bytes of a view that could not be read.
struct UNREADRANGE {
  std::uint64_t offset = 0;  // from the start of the view
  std::uint64_t length = 0;  // > 0
  int error = 0;             // errno of the failed read; EIO for a region a map marks unreadable
};

// What one read, or a whole operation's reads, could not read. Ranges are
// kept in the order they were met and merged where they touch.
class READREPORT {
 public:
  void Add(const UNREADRANGE& range);
  void Append(const READREPORT& other);
  bool Clean() const { return ranges_.empty(); }
  std::uint64_t UnreadBytes() const { return unreadBytes_; }
  int FirstError() const { return ranges_.empty() ? 0 : ranges_.front().error; }
  const std::vector<UNREADRANGE>& Ranges() const { return ranges_; }

 private:
  std::vector<UNREADRANGE> ranges_;
  std::uint64_t unreadBytes_ = 0;
};

// Byte ranges of a device known to hold nothing read: sorted, not overlapping.
using UNREADMAP = std::vector<platform::ByteRange>;

// How hard a read tries before it gives up on a range.
enum class ReadEffort {
  Once,     // one read; a failure leaves the whole request unread
  Sectors,  // a failed read is tried again sector by sector, so only the bad sectors stay unread
};

// Asked before each retry of a failed read, sector by sector: false gives up
// the rest of the read (reported unread, ECANCELED). On a failing disk each
// retry may take seconds, so a stop must not wait for thousands of them.
using KeepReading = std::function<bool()>;

class SourceView {
 public:
  SourceView() = default;
  // The whole device.
  explicit SourceView(std::shared_ptr<platform::SourceDevice> device);

  // The part of this view from offset on, at most length bytes; cut at the
  // view's end, so a view never reaches past its device.
  SourceView Range(std::uint64_t offset, std::uint64_t length) const;
  // This view with map's regions (device offsets) reported as unread.
  SourceView WithUnreadMap(std::shared_ptr<const UNREADMAP> map) const;

  bool IsOpen() const { return device_ != nullptr; }
  // Bytes of the view; 0 when closed.
  std::uint64_t Size() const { return length_; }
  // Where the view starts on its device.
  std::uint64_t DeviceOffset() const { return start_; }
  // The device's logical sector size; 512 when closed.
  std::uint32_t SectorSize() const;
  const platform::SourceDevice* Device() const { return device_.get(); }
  const std::shared_ptr<platform::SourceDevice>& SharedDevice() const { return device_; }
  bool HasUnreadMap() const { return unreadMap_ != nullptr && !unreadMap_->empty(); }

  // Reads buffer.size() bytes at offset into buffer, which is cleared first:
  // bytes past the end of the view read as zeros without being unread (an
  // image shorter than its volume is told about once, when it is opened).
  // keepReading, when given, is asked before each retry (see KeepReading).
  READREPORT Read(std::uint64_t offset, std::span<std::uint8_t> buffer, ReadEffort effort = ReadEffort::Sectors,
                  const KeepReading& keepReading = {}) const;
  // Bytes of [offset, offset + count) that the map marks unreadable, found
  // without reading anything.
  std::uint64_t MappedUnreadBytes(std::uint64_t offset, std::uint64_t count) const;

 private:
  void ReadPiece(std::uint64_t offset, std::span<std::uint8_t> piece, ReadEffort effort, const KeepReading& keepReading,
                 READREPORT& report) const;
  void ReportMapped(std::uint64_t offset, std::uint64_t count, READREPORT& report) const;

  std::shared_ptr<platform::SourceDevice> device_;
  std::shared_ptr<const UNREADMAP> unreadMap_;
  std::uint64_t start_ = 0;   // start_ + length_ <= device_->SizeInBytes()
  std::uint64_t length_ = 0;
};

// At most count bytes of view from offset on, cut at the view's end and read
// in one go; empty when any of them cannot be read. For the small structures
// looked at before a volume is opened.
std::vector<std::uint8_t> ReadBytesWithin(const SourceView& view, std::uint64_t offset, std::uint64_t count);

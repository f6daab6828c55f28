#include "engine/volume/source_view.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

void READREPORT::Add(const UNREADRANGE& range) {
  if (range.length == 0) return;
  unreadBytes_ += range.length;
  if (!ranges_.empty()) {
    UNREADRANGE& last = ranges_.back();
    if (last.offset + last.length == range.offset && last.error == range.error) {
      last.length += range.length;
      return;
    }
  }
  ranges_.push_back(range);
}

void READREPORT::Append(const READREPORT& other) {
  for (const UNREADRANGE& range : other.ranges_) Add(range);
}

SourceView::SourceView(std::shared_ptr<platform::SourceDevice> device)
    : device_(std::move(device)), length_(device_ ? device_->SizeInBytes() : 0) {}

SourceView SourceView::Range(std::uint64_t offset, std::uint64_t length) const {
  SourceView view = *this;
  const std::uint64_t from = std::min(offset, length_);
  view.start_ = start_ + from;
  view.length_ = std::min(length, length_ - from);
  return view;
}

SourceView SourceView::WithUnreadMap(std::shared_ptr<const UNREADMAP> map) const {
  SourceView view = *this;
  view.unreadMap_ = std::move(map);
  return view;
}

std::uint32_t SourceView::SectorSize() const {
  const std::uint32_t size = device_ ? device_->SectorSize() : 0;
  return size != 0 ? size : 512;
}

READREPORT SourceView::Read(std::uint64_t offset, std::span<std::uint8_t> buffer, ReadEffort effort,
                            const KeepReading& keepReading) const {
  READREPORT report;
  if (device_ == nullptr) {
    std::memset(buffer.data(), 0, buffer.size());
    report.Add({offset, buffer.size(), EBADF});
    return report;
  }
  const auto count =
      offset >= length_ ? std::size_t{0} : static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length_ - offset));
  std::memset(buffer.data() + count, 0, buffer.size() - count);  // past the view's end
  if (count == 0) return report;
  ReadPiece(offset, buffer.first(count), effort, keepReading, report);
  if (unreadMap_ != nullptr) ReportMapped(offset, count, report);
  return report;
}

void SourceView::ReadPiece(std::uint64_t offset, std::span<std::uint8_t> piece, ReadEffort effort,
                           const KeepReading& keepReading, READREPORT& report) const {
  const platform::ReadResult result = device_->ReadAt(start_ + offset, piece.data(), piece.size());
  if (result.error == 0) {
    const std::size_t got = std::min(result.bytesRead, piece.size());
    std::memset(piece.data() + got, 0, piece.size() - got);  // past the source's end
    return;
  }
  const std::uint32_t sector = SectorSize();
  if (effort == ReadEffort::Once || piece.size() <= sector) {
    // A read that failed part way may have left bytes behind.
    std::memset(piece.data(), 0, piece.size());
    report.Add({offset, piece.size(), result.error});
    return;
  }
  // Sector by sector, aligned to the device's sectors, so one bad sector
  // costs only itself.
  std::size_t done = 0;
  while (done < piece.size()) {
    const std::uint64_t at = offset + done;
    const std::size_t toBoundary = sector - static_cast<std::size_t>((start_ + at) % sector);
    if (keepReading && !keepReading()) {
      std::memset(piece.data() + done, 0, piece.size() - done);
      report.Add({at, piece.size() - done, ECANCELED});
      return;
    }
    const std::size_t length = std::min(toBoundary, piece.size() - done);
    ReadPiece(at, piece.subspan(done, length), ReadEffort::Once, {}, report);
    done += length;
  }
}

std::uint64_t SourceView::MappedUnreadBytes(std::uint64_t offset, std::uint64_t count) const {
  if (unreadMap_ == nullptr || offset >= length_) return 0;
  READREPORT report;
  ReportMapped(offset, std::min(count, length_ - offset), report);
  return report.UnreadBytes();
}

void SourceView::ReportMapped(std::uint64_t offset, std::uint64_t count, READREPORT& report) const {
  const std::uint64_t first = start_ + offset;
  const std::uint64_t end = first + count;
  // The map is sorted: skip the ranges that end before this read.
  auto it = std::lower_bound(unreadMap_->begin(), unreadMap_->end(), first,
                             [](const platform::ByteRange& r, std::uint64_t at) { return r.offset + r.length <= at; });
  for (; it != unreadMap_->end() && it->offset < end; ++it) {
    const std::uint64_t from = std::max(first, it->offset);
    const std::uint64_t to = std::min(end, it->offset + it->length);
    if (from < to) report.Add({from - start_, to - from, EIO});
  }
}

std::vector<std::uint8_t> ReadBytesWithin(const SourceView& view, std::uint64_t offset, std::uint64_t count) {
  if (offset >= view.Size()) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(count, view.Size() - offset)));
  if (!view.Read(offset, bytes, ReadEffort::Once).Clean()) bytes.clear();
  return bytes;
}

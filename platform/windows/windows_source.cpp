/*
 * Opens a disk, partition or image file by name for reading and serves reads at byte offsets
 * through the SourceDevice interface. OpenSourceDevice sends names that windows::NamesDevice
 * accepts to OpenDevice, which learns the size and sector size through ShapeOf. All other names go
 * to OpenFile, which takes the file's size and 512-byte sectors. An empty device path marks an
 * image file, and IsBlockDevice, the read path chosen in ReadAt and OpenUncached all follow from
 * it. Devices are read in whole sectors through a page-aligned bounce buffer and files are read
 * directly, both in pieces of at most kChunk bytes.
 */
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/source_device.h"
#include "platform/system_error.h"
#include "platform/windows/device_paths.h"
#include "platform/windows/device_size.h"
#include "platform/windows/windows_text.h"

namespace platform {
namespace {

using windows::LastErrno;

// A raw device reads whole sectors only, into memory aligned to them; a page
// is aligned to every sector size there is.
class AlignedBuffer {
 public:
  // VirtualAlloc hands out whole pages, so the start is page-aligned. On failure data_ stays null,
  // and each caller checks Data() before using it.
  explicit AlignedBuffer(std::size_t bytes)
      : data_(static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
  ~AlignedBuffer() {
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_;
};

// One read at offset; the bytes read, or an errno value. The end of a file
// or device reads as 0 bytes.
struct RawRead {
  std::size_t bytes = 0;
  int error = 0;
};

// The offset travels in the OVERLAPPED structure, so the read does not depend on where the file
// pointer stands, and ReadFile on this synchronous handle still waits for the bytes.
// ERROR_HANDLE_EOF, reported for a read that starts past the end, becomes 0 bytes with no error.
RawRead ReadOnce(HANDLE handle, std::uint64_t offset, void* buffer, DWORD count) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(handle, buffer, count, &got, &position)) return {got, 0};
  const DWORD code = GetLastError();
  if (code == ERROR_HANDLE_EOF) return {0, 0};
  return {0, windows::ErrnoFromSystem(code)};
}

class WindowsSource final : public SourceDevice {
 public:
  WindowsSource(HANDLE handle, std::string name, std::uint64_t size, std::uint32_t sectorSize, std::wstring devicePath)
      : handle_(handle), name_(std::move(name)), size_(size), sectorSize_(sectorSize), devicePath_(std::move(devicePath)) {}
  ~WindowsSource() override { CloseHandle(handle_); }
  WindowsSource(const WindowsSource&) = delete;
  WindowsSource& operator=(const WindowsSource&) = delete;

  // A read past the end gives an empty result, and a count running past the end is cut to the
  // bytes left: with size_ 1000, offset 900 and count 500, only 100 are asked for. A device whose
  // size ShapeOf could not learn has size_ 0, so every read of it comes back empty.
  ReadResult ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset >= size_) return {};
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    return IsBlockDevice() ? ReadSectors(offset, static_cast<std::uint8_t*>(buffer), count)
                   : ReadPlain(offset, static_cast<std::uint8_t*>(buffer), count);
  }
  std::uint64_t SizeInBytes() const override { return size_; }
  std::uint32_t SectorSize() const override { return sectorSize_; }
  bool IsBlockDevice() const override { return !devicePath_.empty(); }
  SourceIdentity Identify() const override { return windows::IdentifyOpened(name_, handle_, IsBlockDevice()); }
  // The same device again, read past the system's cache; null when refused.
  std::unique_ptr<SourceDevice> Uncached() const {
    // FILE_FLAG_NO_BUFFERING needs sector-aligned offsets, lengths and buffers, which ReadSectors
    // supplies because the copy keeps devicePath_. The size and sector size are carried over
    // rather than asked of the device again.
    HANDLE handle = CreateFileW(devicePath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WindowsSource>(handle, name_, size_, sectorSize_, devicePath_);
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  ReadResult ReadPlain(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    ReadResult result;
    // A short read is followed by another read for the rest. A read of 0 bytes or an error ends
    // the loop, and result keeps the bytes read before it together with that read's error.
    while (result.bytesRead < count) {
      const auto ask = static_cast<DWORD>(std::min(count - result.bytesRead, kChunk));
      const RawRead read = ReadOnce(handle_, offset + result.bytesRead, out + result.bytesRead, ask);
      result.error = read.error;
      if (read.error != 0 || read.bytes == 0) break;
      result.bytesRead += read.bytes;
    }
    return result;
  }

  // Reads the whole sectors around the bytes asked for and copies those out.
  ReadResult ReadSectors(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    ReadResult result;
    AlignedBuffer bounce(kChunk);
    // A failed allocation reports ENOMEM with nothing read.
    if (bounce.Data() == nullptr) return {0, ENOMEM};
    while (result.bytesRead < count) {
      const std::uint64_t at = offset + result.bytesRead;
      // For sectorSize_ 512, offset 1000 and count 100: start is 512, skip is 488, want is 100 and
      // span rounds up to 1024, so two sectors are read and bytes 488 to 587 of them are copied
      // out.
      const std::uint64_t start = at - at % sectorSize_;
      const std::size_t skip = static_cast<std::size_t>(at - start);
      // want is capped at kChunk - skip so that skip plus want, rounded up to whole sectors, still
      // fits the kChunk-byte bounce buffer when kChunk is a whole number of sectors.
      const std::size_t want = std::min(count - result.bytesRead, kChunk - skip);
      const std::size_t span = (skip + want + sectorSize_ - 1) / sectorSize_ * sectorSize_;
      const RawRead read = ReadOnce(handle_, start, bounce.Data(), static_cast<DWORD>(span));
      result.error = read.error;
      // A read ending at or before skip holds none of the wanted bytes, so nothing is copied.
      if (read.error != 0 || read.bytes <= skip) break;
      const std::size_t usable = std::min(want, read.bytes - skip);
      std::memcpy(out + result.bytesRead, bounce.Data() + skip, usable);
      result.bytesRead += usable;
      // A read shorter than span met the end of the device, and reading on would only ask beyond
      // it.
      if (read.bytes < span) break;
    }
    return result;
  }

  HANDLE handle_;
  std::string name_;  // as given, for messages
  std::uint64_t size_;
  std::uint32_t sectorSize_;
  std::wstring devicePath_;  // empty for an image file
};

// Succeeds only when the ioctl succeeded and wrote at least one byte into answer, whose size comes
// from its type.
template <typename Answer>
bool Ask(HANDLE handle, DWORD request, Answer& answer) {
  DWORD returned = 0;
  return DeviceIoControl(handle, request, nullptr, 0, &answer, sizeof answer, &returned, nullptr) && returned > 0;
}

struct DeviceShape {
  std::uint64_t size = 0;
  std::uint32_t sectorSize = 512;
};

// The device's own answers where the driver gives them; else what its first
// sectors say of the volume or disk on it.
DeviceShape ShapeOf(HANDLE handle) {
  DeviceShape shape;
  GET_LENGTH_INFORMATION length{};
  DISK_GEOMETRY_EX geometry{};
  // The length counts only when it is positive. The geometry's sector size is taken on its own,
  // whether or not a length came.
  const bool sized = Ask(handle, IOCTL_DISK_GET_LENGTH_INFO, length) && length.Length.QuadPart > 0;
  if (Ask(handle, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, geometry) && geometry.Geometry.BytesPerSector != 0) {
    shape.sectorSize = geometry.Geometry.BytesPerSector;
  }
  if (sized) {
    shape.size = static_cast<std::uint64_t>(length.Length.QuadPart);
    return shape;
  }
  constexpr std::size_t kFirst = 8192;  // two sectors of any size there is
  AlignedBuffer first(kFirst);
  if (first.Data() == nullptr) return shape;
  // The read goes through an aligned buffer because the device takes only sector-aligned reads
  // even when opened buffered. On an error, size 0 and the sector size found so far stand.
  const RawRead read = ReadOnce(handle, 0, first.Data(), kFirst);
  if (read.error != 0) return shape;
  if (std::optional<SizeFromSectors> found = SizeFromFirstSectors(first.Data(), read.bytes)) {
    shape.size = found->bytes;
    shape.sectorSize = found->sectorSize;
  }
  return shape;
}

OpenResult Failed(int error) {
  OpenResult result;
  result.error = error;
  return result;
}

OpenResult OpenDevice(const std::string& name) {
  const std::wstring path = windows::Wide(windows::DevicePathOf(name));
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed(LastErrno());
  const DeviceShape shape = ShapeOf(handle);
  OpenResult result;
  result.device = std::make_unique<WindowsSource>(handle, name, shape.size, shape.sectorSize, path);
  return result;
}

OpenResult OpenFile(const std::string& name) {
  const std::wstring path = windows::LongPath(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Failed(EISDIR);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed(LastErrno());
  LARGE_INTEGER size{};
  // Only a disk file whose size can be read is accepted. Pipes, consoles and other handle types
  // are closed and refused with SOURCE_ERROR_NOT_DISK_OR_FILE.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return Failed(SOURCE_ERROR_NOT_DISK_OR_FILE);
  }
  OpenResult result;
  // An image file gets 512-byte sectors and an empty device path, so it is read through ReadPlain.
  result.device = std::make_unique<WindowsSource>(handle, name, static_cast<std::uint64_t>(size.QuadPart), 512,
                                                  std::wstring());
  return result;
}

}  // namespace

bool IsBlockDevicePath(const std::string& path) { return windows::NamesDevice(path); }

OpenResult OpenSourceDevice(const std::string& path) {
  // A NUL inside the name would end the wide path at c_str() and open a different name, so such
  // names are refused with EINVAL.
  if (path.find('\0') != std::string::npos) return Failed(EINVAL);
  return windows::NamesDevice(path) ? OpenDevice(path) : OpenFile(path);
}

std::unique_ptr<SourceDevice> OpenUncached(const SourceDevice& source) {
  // Only a WindowsSource opened on a device can be reopened uncached. Any other SourceDevice, or
  // an image file, gives null.
  const auto* windowsSource = dynamic_cast<const WindowsSource*>(&source);
  if (windowsSource == nullptr || !windowsSource->IsBlockDevice()) return nullptr;
  return windowsSource->Uncached();
}

}  // namespace platform

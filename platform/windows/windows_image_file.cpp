/*
 * Windows image file that grows as the engine writes into it. Create makes a new sparse file for
 * reading and writing, and Reopen opens an existing plain file again. Writes go at given offsets,
 * ExtendTo only grows the length, and Discard frees ranges only in a sparse file. Close always
 * flushes to the device before closing.
 */
#include <windows.h>
#include <winioctl.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/image_file.h"
#include "platform/windows/file_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {
namespace {

using windows::HandleOf;
using windows::LastErrno;

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Areas of the image never written then take no space where the file system
// keeps holes; where it keeps none the request fails and changes nothing.
void MarkSparse(int descriptor) {
  DWORD returned = 0;
  DeviceIoControl(HandleOf(descriptor), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

}  // namespace

ImageFile::~ImageFile() {
  if (fd_ >= 0) windows::CloseDescriptor(fd_);
}

int ImageFile::Create(const std::string& path) {
  if (fd_ >= 0) return EBUSY;
  int error = 0;
  fd_ = windows::CreateNewFile(path, true, error);
  // A file system without sparse files leaves the file an ordinary one, which Discard then
  // refuses.
  if (fd_ >= 0) MarkSparse(fd_);
  return error;
}

int ImageFile::Reopen(const std::string& path) {
  if (fd_ >= 0) return EBUSY;
  if (HoldsNul(path)) return EINVAL;
  // Never through a link, and only a plain file on a disk: never a device.
  const std::wstring wide = windows::LongPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A missing entry passes here, so that CreateFileW reports its real error.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EINVAL;
  // Sharing only reads means no other writer can hold the image while it is open.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & refused) != 0) {
    CloseHandle(handle);
    return EINVAL;
  }
  // The descriptor takes ownership of the handle; only when that fails must the handle be closed
  // here.
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(handle);
    return EMFILE;
  }
  return 0;
}

int ImageFile::WriteAt(std::uint64_t offset, const void* data, std::size_t count) {
  return windows::WriteAllAt(fd_, offset, data, count);
}

int ImageFile::ExtendTo(std::uint64_t bytes) {
  if (bytes > static_cast<std::uint64_t>(INT64_MAX)) return EFBIG;
  // Never shortens: a length already at or past bytes is left as it is.
  if (Length() >= bytes) return 0;
  return windows::SetLength(fd_, bytes);
}

int ImageFile::Discard(std::uint64_t offset, std::uint64_t count) {
  FILE_ZERO_DATA_INFORMATION range{};
  range.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
  // BeyondFinalZero is the first byte after the range. Example: offset 4096 and count 8192 free
  // bytes 4096 to 12287.
  range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(offset + count);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(HandleOf(fd_), &info)) return LastErrno();
  // Zeroing a file that is not sparse would write the zeros out.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) == 0) return EOPNOTSUPP;
  DWORD returned = 0;
  return DeviceIoControl(HandleOf(fd_), FSCTL_SET_ZERO_DATA, &range, sizeof range, nullptr, 0, &returned, nullptr)
             ? 0
             : EOPNOTSUPP;
}

std::uint64_t ImageFile::Length() const {
  LARGE_INTEGER size{};
  // A failed size query reads as 0, so ExtendTo then tries to set the length.
  return GetFileSizeEx(HandleOf(fd_), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

std::uint64_t ImageFile::AllocatedBytes() const {
  FILE_STANDARD_INFO info{};
  if (!GetFileInformationByHandleEx(HandleOf(fd_), FileStandardInfo, &info, sizeof info)) return 0;
  // The space the file takes on the volume, which for a sparse file can be less than Length.
  return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

int ImageFile::Flush() { return windows::FlushToDevice(fd_); }

int ImageFile::Close() {
  if (fd_ < 0) return 0;
  int error = Flush();
  if (const int closed = windows::CloseDescriptor(fd_); closed != 0 && error == 0) error = closed;
  fd_ = -1;
  return error;
}

std::optional<std::uint64_t> AllocatedBytesOf(const std::string& path) {
  if (HoldsNul(path)) return std::nullopt;
  DWORD high = 0;
  const DWORD low = GetCompressedFileSizeW(windows::LongPath(path).c_str(), &high);
  // A low part equal to INVALID_FILE_SIZE can be a real size, so only a last error marks a
  // failure.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return std::nullopt;
  // The size on disk after compression and holes, not the file's length.
  return static_cast<std::uint64_t>(high) << 32 | low;
}

std::optional<bool> KeepsSparseFiles(const std::string& folder) {
  if (HoldsNul(folder)) return std::nullopt;
  wchar_t volume[MAX_PATH + 1] = {};
  DWORD flags = 0;
  if (!GetVolumePathNameW(windows::LongPath(folder).c_str(), volume, MAX_PATH) ||
      !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    // The result is unknown when the volume or its flags cannot be found, which is not the same as
    // false.
    return std::nullopt;
  }
  return (flags & FILE_SUPPORTS_SPARSE_FILES) != 0;
}

}  // namespace platform

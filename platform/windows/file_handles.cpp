/*
 * Wraps Win32 file handles in C runtime descriptors, so callers deal in ints and errno-style
 * codes. CreateNewFile opens a handle and hands it to a new descriptor. The other calls get the
 * handle back through HandleOf for positioned writes, setting the length and flushing. Each call
 * returns 0 or an errno value, and CloseDescriptor closes the handle along with the descriptor.
 */
#include "platform/windows/file_handles.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/windows_text.h"

namespace platform::windows {

int CreateNewFile(const std::string& path, bool readToo, int& error) {
  // The wide path handed to the system ends at its first NUL, so a name holding one is refused.
  if (path.find('\0') != std::string::npos) {
    error = EINVAL;
    return -1;
  }
  const DWORD access = GENERIC_WRITE | (readToo ? GENERIC_READ : 0);
  // CREATE_NEW fails when the file exists. Others may read it meanwhile but not write.
  HANDLE handle = CreateFileW(LongPath(path).c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrno();
    return -1;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  // The descriptor was not made, so the handle is still this call's to close.
  if (descriptor < 0) {
    CloseHandle(handle);
    error = EMFILE;
    return -1;
  }
  error = 0;
  return descriptor;
}

void* HandleOf(int descriptor) { return reinterpret_cast<void*>(_get_osfhandle(descriptor)); }

int WriteAllAt(int descriptor, std::uint64_t offset, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED position{};
    const std::uint64_t at = offset + done;
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    // Each chunk is at most 1 GiB so that it fits a DWORD. The offset is given anew in every
    // OVERLAPPED, so the file pointer is never relied on.
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(HandleOf(descriptor), bytes + done, ask, &wrote, &position)) return LastErrno();
    // A write that moves nothing would loop forever, so it ends as ENOSPC.
    if (wrote == 0) return ENOSPC;
    done += wrote;
  }
  return 0;
}

int SetLength(int descriptor, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(HandleOf(descriptor), FileEndOfFileInfo, &end, sizeof end) ? 0 : LastErrno();
}

int FlushToDevice(int descriptor) { return FlushFileBuffers(HandleOf(descriptor)) ? 0 : LastErrno(); }

int CloseDescriptor(int descriptor) { return _close(descriptor) == 0 ? 0 : errno; }

}  // namespace platform::windows

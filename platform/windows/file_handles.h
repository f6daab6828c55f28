#pragma once
// The platform's file classes keep a C runtime descriptor, as on every
// system; on Windows it wraps the file's handle, which the calls here use.
#include <cstdint>
#include <string>

namespace platform::windows {

// Creates the file at path new (never an existing one: CREATE_NEW fails on
// anything there, a link included) for writing, or for reading and writing;
// a descriptor or -1 with the errno value in error.
int CreateNewFile(const std::string& path, bool readToo, int& error);
// The descriptor's handle, as a void pointer so callers need no <windows.h>.
void* HandleOf(int descriptor);
// Writes all count bytes at offset; 0 or errno.
int WriteAllAt(int descriptor, std::uint64_t offset, const void* data, std::size_t count);
// Sets the file's length; 0 or errno.
int SetLength(int descriptor, std::uint64_t length);
// Waits until the file's data is on the device; 0 or errno.
int FlushToDevice(int descriptor);
// Closes the descriptor and its handle; 0 or errno.
int CloseDescriptor(int descriptor);

}  // namespace platform::windows

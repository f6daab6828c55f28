#pragma once
// What every Windows platform file needs: UTF-8 paths turned into the UTF-16
// the wide API takes (in the form that passes the MAX_PATH limit), and the
// system's error codes turned into the errno values the platform interface
// speaks, and back again for their texts.
#include <string>

namespace platform::windows {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// An absolute "\\?\" path for a path on a drive or a share, so that paths
// longer than MAX_PATH work; relative paths are resolved against the current
// folder first, as the system would. Device paths ("\\.\D:") stay as given.
std::wstring LongPath(const std::string& utf8);

// The errno value for a system error code; codes without one keep their own
// number above kSystemErrorBase, so their text can still be asked for.
inline constexpr int kSystemErrorBase = 0x20000;
int ErrnoFromSystem(unsigned long code);
// The errno value of GetLastError().
int LastErrno();
// The system error code an errno value stands for; 0 when none does.
unsigned long SystemFromErrno(int error);

}  // namespace platform::windows

/*
 * Converts between UTF-8, UTF-16 and Win32 wide strings. The UTF-8 conversions go through the
 * platform layer, and the UTF-16 ones copy code units one for one.
 */
#include "win32/wide_text.h"

#include "platform/windows/windows_text.h"

std::wstring WideFromUtf8(const std::string& utf8) { return platform::windows::Wide(utf8); }
std::string Utf8FromWide(const std::wstring& wide) { return platform::windows::Narrow(wide); }
// wchar_t is 16 bits on Windows: the same code units.
std::wstring WideFromUtf16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string Utf16FromWide(const std::wstring& wide) { return std::u16string(wide.begin(), wide.end()); }

#pragma once
// Conversions between the engine's UTF-8 and UTF-16 and the wide strings of
// the Win32 API.
#include <string>

std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
std::wstring WideFromUtf16(const std::u16string& text);
std::u16string Utf16FromWide(const std::wstring& wide);

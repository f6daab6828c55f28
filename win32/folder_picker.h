#pragma once
// The system's folder picker.
#include <windows.h>

#include <optional>
#include <string>

// The folder picked, or nothing when the person cancelled or no picker could be shown.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title);

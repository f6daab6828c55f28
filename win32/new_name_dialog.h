#pragma once
// The rename question: a recovered file's name is too long for the
// destination; the person types a shorter one and the old extension is kept.
#include <windows.h>

#include <optional>
#include <string>

// The new name, or nothing when the person cancelled.
std::optional<std::u16string> AskForNewName(HWND owner, const std::u16string& oldName);

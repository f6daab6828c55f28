#pragma once
// Where to save the checked files: a folder typed or picked with the
// system's folder picker. OK takes only an existing folder that the one
// destination check allows for the open source; a refusal says why.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// The folder chosen (UTF-8), or nothing when the person cancelled.
std::optional<std::string> AskSaveFolder(HWND owner, std::uint64_t selectedFiles, std::uint64_t selectedBytes);

#pragma once
// Names and dates of saved items. Names come from the disk and are untrusted:
// whatever they hold, the name made here is one plain entry of the folder it
// is created in, never a path and never "." or "..".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Room kept in every name for the clash prefix "#" and a 32-bit number.
inline constexpr std::size_t kClashPrefixRoom = 11;

// The UTF-8 name to create for a tree name: "/" and NUL become "_", the names
// "." and ".." become "_." and "_..", an empty name becomes "_", and what the
// system forbids besides is replaced (platform/file_names.h).
std::string SafeName(std::u16string_view name);
// name with the characters exFAT, FAT and Windows refuse in a name (" * : < >
// ? \ | and the control characters) replaced by "_": tried when a destination
// refuses to create an entry of the name itself.
std::string PortableName(const std::string& name);
// The name tried after a clash: "#" and n in front of the name (#0report.doc).
std::string ClashName(std::uint32_t n, const std::string& name);
// name cut to at most maxBytes bytes without splitting a character, keeping
// its extension (the part from the last dot, when short) where it fits.
std::string ShortenName(const std::string& name, std::size_t maxBytes);
// Midnight UTC of an MS-DOS date as seconds since 1970; nothing for 0 and
// for dates that do not exist (month 13, 30 February, ...).
std::optional<std::int64_t> DosDateToUnixTime(std::uint16_t dosDate);

#pragma once
// Conversions between the tree's UTF-16 names and the UTF-8 of paths and output.
#include <string>
#include <string_view>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// A path is bytes, not text: PathToName keeps every byte that is not valid
// UTF-8 as the unpaired surrogate U+DC80 + byte, and NameToPath turns it back,
// so a source recorded by name reopens the very file that was named.
std::u16string PathToName(std::string_view path);
std::string NameToPath(std::u16string_view name);

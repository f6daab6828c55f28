#pragma once
// Bounded walks over text documents (RTF, XML, SVG, PostScript): where the
// text ends, and whether a stretch of bytes is text at all.
#include <cstdint>

#include "engine/volume/byte_reader.h"

// True when every byte is printable ASCII, a tab, a line end, or part of a
// UTF-8 character (bytes from 0x80 on).
bool IsText(ByteSpan bytes);

// The longest text document these walks follow.
inline constexpr std::uint64_t kLongestTextDocument = 64ULL << 20;

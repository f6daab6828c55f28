#pragma once
// Bounded walks over text documents (RTF, XML, SVG, PostScript, PDF): where the
// text ends, and whether a stretch of bytes is text at all.
#include <cstdint>
#include <string_view>

#include "engine/volume/byte_reader.h"

class CarvedContent;

// True when every byte is printable ASCII, a tab, a line end, or part of a
// UTF-8 character (bytes from 0x80 on).
bool IsText(ByteSpan bytes);

// The longest text document these walks follow.
inline constexpr std::uint64_t kLongestTextDocument = 64ULL << 20;

// Whether a document goes on at offset, just past one of its "%%EOF" markers.
using GoesOnAfterMarker = bool (*)(CarvedContent& content, std::uint64_t offset);

// The end of a document's last "%%EOF" marker and its line end (CR, LF or
// CR LF), walking from offset from up to limit: after each marker the walk
// goes on only while goesOn accepts what follows, and never takes a marker
// from behind another document's header. 0 when there is no marker, or the
// walk was stopped.
std::uint64_t EndOfLastEofMarker(CarvedContent& content, std::uint64_t from, std::uint64_t limit,
                                 std::string_view header, GoesOnAfterMarker goesOn);

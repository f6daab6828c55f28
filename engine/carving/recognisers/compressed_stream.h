#pragma once
// The length of a compressed stream, found by decoding it with the system's
// own libraries (zlib, libbz2, liblzma) to its end marker: nothing but a
// decoder knows where a deflate, bzip2 or xz stream ends. The decoded bytes
// are thrown away as they come; a stream the decoder refuses is no stream.
#include <cstdint>
#include <optional>

class CarvedContent;

enum class DeflateWrapping { Gzip, Raw };

// Bytes from offset to the end of the stream starting there; nullopt when it
// is damaged, cut short by the end of the source, or the search was stopped.
std::optional<std::uint64_t> DeflateStreamLength(CarvedContent& content, std::uint64_t offset,
                                                 DeflateWrapping wrapping);
std::optional<std::uint64_t> Bzip2StreamLength(CarvedContent& content, std::uint64_t offset);
std::optional<std::uint64_t> XzStreamLength(CarvedContent& content, std::uint64_t offset);

#pragma once
// LZNT1, the compression of NTFS compressed files.
//
// Compressed data is a sequence of chunks, each a 16-bit header (low 12 bits:
// stored size - 1; bit 15: compressed) and its stored bytes. A stored chunk is
// copied as it is. A compressed chunk is groups of a flag byte and eight items,
// least significant flag bit first: bit 0 is a literal byte, bit 1 a 16-bit
// back reference. How a reference splits into length and displacement depends
// on how many bytes this chunk has produced so far: 12 length bits up to 16
// bytes, one bit fewer each time that count doubles. A chunk stands for at most
// 4096 bytes of output; one that produces fewer and is followed by another
// chunk is filled up with zeros, as NTFS leaves no gap between chunks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/volume/byte_reader.h"

inline constexpr std::size_t LZNT1_CHUNK_SIZE = 4096;

// Decompresses input into output and returns the number of bytes produced.
// Stops at a chunk header whose size field is 0, at the end of the input, or
// when the output is full; never writes past output's end nor reads past
// input's end.
std::size_t DecompressLznt1(ByteSpan input, std::span<std::uint8_t> output);

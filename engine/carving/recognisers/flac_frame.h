#pragma once
// FLAC frame headers: sync, coded block size and sample rate, the coded frame
// or sample number, and the header's CRC-8; and the CRC-16 that ends a frame.
#include <cstdint>
#include <optional>

class CarvedContent;

// The block size (samples) of the frame whose header is at offset; nullopt when no valid header is there.
std::optional<std::uint32_t> FlacFrameAt(CarvedContent& content, std::uint64_t offset);

// CRC-16 (polynomial 0x8005) of one more byte.
std::uint16_t Crc16Step(std::uint16_t crc, std::uint8_t byte);

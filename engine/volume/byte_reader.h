#pragma once
// Bounds-checked little-endian reads from disk data. Every value taken from a
// buffer read off a disk goes through these, so a damaged length or offset can
// never make the engine read outside its buffer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

using ByteSpan = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside bytes.
constexpr bool Fits(ByteSpan bytes, std::size_t offset, std::size_t length) {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

template <typename T>
constexpr std::optional<T> ReadLe(ByteSpan bytes, std::size_t offset) {
  if (!Fits(bytes, offset, sizeof(T))) return std::nullopt;
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<T>(static_cast<T>(bytes[offset + i]) << (8 * i));
  }
  return value;
}

// The value at offset, or 0 where the buffer ends first. For fields whose
// absence reads the same as zero.
constexpr std::uint8_t Le8(ByteSpan b, std::size_t o) { return ReadLe<std::uint8_t>(b, o).value_or(0); }
constexpr std::uint16_t Le16(ByteSpan b, std::size_t o) { return ReadLe<std::uint16_t>(b, o).value_or(0); }
constexpr std::uint32_t Le32(ByteSpan b, std::size_t o) { return ReadLe<std::uint32_t>(b, o).value_or(0); }
constexpr std::uint64_t Le64(ByteSpan b, std::size_t o) { return ReadLe<std::uint64_t>(b, o).value_or(0); }

// Stores value little-endian at offset; false (and nothing written) when it does not fit.
template <typename T>
bool WriteLe(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

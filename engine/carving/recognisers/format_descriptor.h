#pragma once
// One carved format: the patterns that start its files, where they lie, the
// extension and category each names, a default size, and the recogniser that
// confirms and measures a find. Every format has one descriptor in its own
// file, registered in format_table.cpp. The shipped catalogue is checked
// against these descriptors when it is built, so a type is shipped only with
// a recogniser that measures it.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/carving/recognisers/recognisers.h"

struct SignaturePattern {
  std::string_view bytes;
  std::uint16_t offset = 0;
  std::string_view extension;
  std::string_view category;
};

struct FormatDescriptor {
  std::uint32_t typeNumber;
  std::uint32_t defaultSize;  // bytes of a carved file when nothing was measured
  std::span<const SignaturePattern> patterns;
  Recogniser recognise;
};

// Every registered format, in registration order.
std::span<const FormatDescriptor* const> RegisteredFormats();
// The format registered for typeNumber, or null.
const FormatDescriptor* FindFormat(std::uint32_t typeNumber);
// Its recogniser, or null when no format has the number.
Recogniser FindRecogniser(std::uint32_t typeNumber);

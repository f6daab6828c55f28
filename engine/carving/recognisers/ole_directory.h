#pragma once
// The directory of an OLE compound document: 128-byte entries, the first of
// them the root storage. The application that wrote the document is told by
// the streams it names or the root's class.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume/byte_reader.h"

class CarvedContent;

inline constexpr std::size_t kDirectoryEntrySize = 128;

// True when the entry is a root storage (its type byte says so, whatever its name).
bool IsRootEntry(ByteSpan entry);

// The extension of the application that wrote the document whose directory
// lies in the given sectors (content offsets, each sectorSize long); empty
// when no known stream or class is met.
std::string ApplicationOf(CarvedContent& content, std::uint32_t sectorSize,
                          const std::vector<std::uint64_t>& directorySectors);

#pragma once
// Files that are one RIFF (little-endian) or IFF FORM (big-endian) chunk:
// the container's four-letter tag at 0, its length at 4 and the form type at
// 8. The file ends at length + 8. A find is taken only when the container tag
// is really there, the length holds at least the form type and fits in the
// source, and the first
// chunk inside has a printable tag and fits within the container, so text or
// a directory entry that merely holds "AVI " or "WAVE" at offset 8 is passed over.
#include <cstdint>
#include <optional>

class CarvedContent;

enum class ChunkOrder { Little, Big };

// The file's length; nullopt when the content is no such container of formType.
std::optional<std::uint64_t> MeasureChunkContainer(CarvedContent& content, const char* container,
                                                   const char* formType, ChunkOrder order);

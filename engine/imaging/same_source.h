#pragma once
// Before a rescue goes on from an earlier image and its map: whether the
// source read now is the one the image was begun from, and the image still
// holds what the map says was rescued into it. Two disks of the same size,
// or an image replaced by another file, would otherwise be mixed into one
// image without a word.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/imaging/rescue_map.h"
#include "platform/source_device.h"

// Checks against the map's fingerprint (the source must hash the same there,
// and so must the image, when it reaches that far), then compares rescued
// stretches of the source, spread over it, with the image's, where both
// still read. imageLength is the image's length before it was made whole
// again: nothing past it is compared. The refusal's text when they are not
// the same; nothing when they are or nothing could be compared.
std::optional<std::string> CheckSameSource(platform::SourceDevice& source, const std::string& imagePath,
                                           std::uint64_t imageLength, const std::string& mapPath,
                                           const RescueMap& map);

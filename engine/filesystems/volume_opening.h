#pragma once
// Opening a volume: asking the registered file systems which of them a boot
// sector belongs to, and loading what it needs.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/volume/volume.h"

// The geometry recognition finds in a boot sector at startSector, asking the
// registered file systems in order; nothing when none recognises it.
std::optional<VOLUMEGEOMETRY> RecogniseBootSector(std::span<const std::uint8_t> bootSector, std::uint64_t startSector);

// Recognises the volume whose boot sector lies at startSector of device (or,
// when that is not one, at alternateSector; the start stays startSector) and
// loads what its file system needs. Both are counted in sectors of
// sectorBytes bytes, the device's own size when 0; the volume's geometry
// counts in its own sector size, into which they are converted. Nothing when
// no file system recognises it, it cannot be loaded, or its start does not
// fall on one of its own sectors.
std::unique_ptr<Volume> OpenVolumeAt(const SourceView& device, std::uint64_t startSector,
                                     std::uint64_t alternateSector = 0, std::uint32_t sectorBytes = 0);
// The whole device as a volume without a file system.
std::unique_ptr<Volume> OpenWholeDevice(const SourceView& device);

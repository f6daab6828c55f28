#pragma once
// Opening the session's source. Nothing here or anywhere else in the engine
// opens a source for writing.
#include <cstddef>
#include <cstdint>
#include <string>

// Opens a source read-only and, for logical drives and image files, recognises
// the volume whose boot sector lies at startSector, or, when that is gone, at
// alternateSector (both in sectors of sectorBytes, the device's own size
// when 0), and loads what its file system needs. On Linux every kind is opened by path; driveChar is used only
// for the Windows name forms. The device stays open in the session even when
// no volume is recognised on it. Returns 1 when the source is open and
// usable, 0 otherwise (after telling the host why the device could not be
// opened, if it could not).
int OpenSource(char16_t driveChar, int kind, const std::u16string& path, std::uint64_t startSector = 0,
               std::uint32_t sectorBytes = 0, std::uint64_t alternateSector = 0);

// Opens path, exactly the bytes given, once and read-only, as the session's
// source, with no volume yet, and records it by name (PathToName); false
// after telling the host why it could not be opened. Front ends that look for the volume themselves (a partition, an
// offset, a found volume) open the source once this way, then recognise on it.
bool OpenSessionDevice(const std::string& path);
// On the open source: recognises the volume as OpenSource does, or takes the
// whole device as a disk. 1 when done, 0 otherwise.
int RecogniseSessionVolume(std::uint64_t startSector, std::uint32_t sectorBytes = 0, std::uint64_t alternateSector = 0);
int UseWholeSessionDevice();

// Closes the source and catalogue, frees the tree and the signature list and
// forgets the volume. Returns 1.
int ResetEngine();

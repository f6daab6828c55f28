#pragma once
// Opening the one source of the process and reading its sectors. Nothing here
// or anywhere else in the engine opens a source for writing.
#include <cstddef>
#include <cstdint>
#include <string>

// Opens a source read-only and, for logical drives and image files, recognises
// its volume (and loads the MFT layout of an NTFS volume). On Linux every kind
// is opened by path; driveChar is used only for the Windows name forms.
// Returns 1 when the source is open and usable, 0 otherwise.
int OpenSource(char16_t driveChar, int kind, const std::u16string& path);

// Reads byteCount bytes at sector firstSector of the open source into buffer,
// which is cleared first, so whatever lies past the end of the source reads as
// zeros. On a read error the host is shown the system's text in an "Error"
// box and ReadFailure is raised. Returns 0.
int ReadSectors(void* buffer, std::uint32_t byteCount, std::uint64_t firstSector);

// As ReadSectors, but tells nobody: returns 0 or the errno of the failure, for
// callers that carry on past a bad sector or have no one to ask.
int ReadSectorsQuietly(void* buffer, std::size_t byteCount, std::uint64_t firstSector);

// Closes the source and catalogue, frees the tree, the MFT run list and the
// signature list, and zeroes the volume record. Returns 1.
int ResetEngine();

// Finds where the master file table lies; defined by the NTFS scan.
int LoadMftLayout();

// The advice shown when a source cannot be opened for lack of rights.
extern const char* const kPermissionAdvice;

#pragma once
// The catalogue of known file types: the `Signature` file of FILESIGNATURE
// records, read into a list, and the selected list handed to the carving loop.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume/file_signature.h"
#include "platform/source_device.h"

// The catalogue's file name, beside the executable or in the data folder.
inline constexpr const char* kCatalogueFileName = "Signature";

// Where the catalogue is looked for, in order: beside the executable, in the
// installed data folder the build was configured for, then in
// share/quorvel-retrova next to the executable's folder.
std::vector<std::string> CataloguePlaces();

// Reads every record of an open catalogue file into records, in file order;
// a record cut short at the end ends the list. False, with records empty,
// when the file cannot be read.
bool ReadSignatureRecords(platform::SourceDevice& file, std::vector<FILESIGNATURE>& records);

// The byte count a File Size text and unit ("KB", "MB", anything else GB)
// stand for: unit × the decimal number at the start of the text; 0 when the
// text starts with no digits. Numbers far beyond 4 GB give some byte count
// beyond 4 GB, never a wrapped small one.
std::uint64_t FileSizeInBytes(const std::string& sizeText, const std::string& unit);

// Copies of every selected record, in reverse catalogue order, each with
// userSize set from the size text and unit and defaultSize at least 1. A size
// of 4 GB, which the 32-bit field cannot hold, is stored as 4294967295.
std::vector<FILESIGNATURE> BuildSelectedSignatures(const std::vector<FILESIGNATURE>& catalogue,
                                                   const std::string& sizeText, const std::string& unit,
                                                   std::uint32_t& count);

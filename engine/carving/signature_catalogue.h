#pragma once
// The catalogue of known file types: the `Signature` file of FILESIGNATURE
// records, its loading, and the selected list handed to the carving loop.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume/file_signature.h"

// The catalogue's file name, beside the executable or in the data folder.
inline constexpr const char* kCatalogueFileName = "Signature";

// Opens the catalogue read-only into session.catalogue: beside the executable
// first, then in the installed data folder (the one the build was configured
// for, then share/quorvel-retrova next to the executable's folder). Returns 1
// when it is open.
int OpenSignatureCatalogue();
// Opens the given catalogue file instead. Returns 1 when it is open.
int OpenSignatureCatalogueAt(const std::string& path);
// The path OpenSignatureCatalogue opened, or the paths it tried when it failed.
const std::string& SignatureCataloguePath();

// Reads every record of the open catalogue into session.signatureList, in file
// order. Returns non-zero when the list is non-empty afterwards.
int LoadSignatureCatalogue();
// Empties the signature-list slot.
void FreeSignatureList();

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

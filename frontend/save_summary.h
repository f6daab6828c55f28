#pragma once
// What a finished save tells the person: where the files went, how many were
// written, how many of them were judged overwritten or had bytes that could
// not be read, with the offer to open the folder.
#include <cstdint>
#include <string>

struct NODE;
struct SAVEREPORT;

// The checked files below root whose data was judged overwritten.
std::uint64_t CountOverwrittenChecked(const NODE* root);
// "Saving of data completed." and the figures of report.
std::string SaveSummaryText(const SAVEREPORT& report, std::uint64_t overwritten);

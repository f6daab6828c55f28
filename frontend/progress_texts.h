#pragma once
// The texts of the progress dialog, the same in every desktop front end.
#include <cstdint>
#include <optional>
#include <string>

// Whole percent of done in total; 0 while the total is not known.
std::uint32_t ProgressPercentage(std::uint64_t done, std::uint64_t total);
enum class ProgressUnit { Items, Sectors };
// What an operation does, for its status line.
enum class TaskKind { FastFileSearch, SaveData, LostFileSearch, CreateImage };
// "Please wait while Retrova is doing fast file search.\nThis process may take several minutes."
std::string ProgressMessage(TaskKind kind);
// "hh:mm:ss".
std::string ClockText(std::uint32_t seconds);
// "estimating..." until an estimate settles, then "about hh:mm:ss", or
// "more than 100 hours".
std::string TimeLeftText(std::optional<double> secondsLeft);
// "Processing phase 1 of 2".
std::string PhaseText(int phase, int phases);
// What a phase of an operation counts: the imaging and the signature search
// (the second phase of a search after the file-system scan, or the only one)
// count sectors; directory scans and saves count items.
ProgressUnit PhaseUnit(TaskKind kind, int phase, int phases);
// "Rate: 12.5 MB/s" for sectors, "Rate: 340 items/s" for items.
std::string RateText(double perSecond, ProgressUnit unit, std::uint32_t bytesPerSector);

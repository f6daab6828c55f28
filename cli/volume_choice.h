#pragma once
// Which volume of a source a command opens: the one whose boot sector is
// sector 0, the one --partition N or --offset SECTOR names, or, on a disk
// without either, its one recognised volume.
#include <string>
#include <vector>

#include "cli/options.h"

// The options that choose a volume; each takes a value.
extern const std::vector<std::string> kVolumeChoiceOptions;

// True when line names a volume with --partition or --offset (checked: both
// at once, or either with --physical or --mode advanced, raise UsageError).
bool ChoosesVolume(const CommandLine& line);

// What a command does with a disk when no option names a volume.
enum class DiskVolume {
  Refuse,    // the source must be a volume; a disk is told to choose one or --physical (exit 2)
  TakeOnly,  // use the disk's one recognised volume; several are listed, exit 2
};

// Opens source as the session's source and recognises the volume the options
// choose. Returns an exit status: done; failed (nothing usable there, said on
// stderr); usage (no partition N, or several volumes to choose from, listed
// on stderr).
int OpenChosenVolume(const CommandLine& line, const std::string& source, DiskVolume disk);

// The path a source is opened and recorded under: as the system resolves
// it, kept byte for byte.
std::string RecordedSourcePath(const std::string& source);

// The error line for a source whose chosen place holds no volume.
void SayNoVolume(const std::string& where);

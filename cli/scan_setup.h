#pragma once
// Opening a source and running a scan from the command line, shared by the
// scan and recover commands.
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/options.h"

// Options every scanning command takes.
extern const std::vector<std::string> kScanValueOptions;
extern const std::vector<std::string> kScanFlagOptions;

// Checks the scan options and, for a signature search, loads the catalogue
// and selects the types, before anything is opened or created. Returns an
// exit status: done, failed (no usable catalogue) or usage (a bad value).
int PrepareScan(const CommandLine& line);
// After PrepareScan: opens line's source, once, as the scan options say.
// Returns an exit status: done, failed or usage.
int OpenForScan(const CommandLine& line, const std::string& source);
// Scans the source OpenForScan opened; the tree is left in session.itemRoot.
// Returns an exit status: done or stopped.
int ScanOpenSource(const CommandLine& line);

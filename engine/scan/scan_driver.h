#pragma once
// The one entry point of every scan.

enum ScanFlag : int {
  SCAN_FILE_SYSTEM = 0,      // the file-system scan alone
  SCAN_WITH_SIGNATURES = 1,  // the file-system scan, then the signature search
};

// Builds a new item tree for the open source: the file-system scan that fits
// the volume, the signature search when asked for (or alone, when no file
// system was recognised), then orphans under Lost and pruning. Returns the
// run flag: 1 when the scan ran to its end, 0 when it was stopped.
int ScanVolume(int scanFlag);

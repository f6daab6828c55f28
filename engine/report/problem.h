#pragma once
// What went wrong, as values: one kind for each case the engine reports,
// with the facts a front end needs to say it in its own words (and the
// command line to list it in its JSON). The engine never words a problem.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace problem {

// Opening a source.
struct SourceOpenFailed {
  std::string path;
  int error = 0;             // errno, or platform::SOURCE_ERROR_NOT_DISK_OR_FILE
  bool blockDevice = false;  // the path names a disk, so permission advice applies
};
struct ImageMapUnreadable {  // the map beside an image is there but cannot be read
  std::string mapPath;
  int error = 0;
};
struct ImageMapInvalid {  // the map beside an image is not one
  std::string mapPath;
  std::string reason;  // what the map's parser found wrong
};
struct SourceShorter {  // the source ends before its volume does
  std::uint64_t missingSectors = 0;
};

// Reopening the source of a scan-information file.
struct ScanSourceNotAttached {  // a Windows drive letter or disk number with no device here
  std::string drive;            // the letter, or the disk's number
  bool logicalDrive = false;    // a drive letter rather than a physical disk
};
struct ScanSourceReplaced {
  std::string sourceName;
};
struct ScanSourceUnreadable {
  std::string sourceName;
  int error = 0;
};

// Scanning.
struct ScanOutOfMemory {};
struct ScanLeftUnread {
  std::uint64_t sectors = 0;
  int error = 0;  // the first read's error
};

// Saving.
struct SaveSourceClosed {};  // results loaded from a file whose source did not open
struct DestinationRefused {  // the destination check found the source within reach
  std::string reason;        // the check's own account of the hazard
};
struct SaveCreateFailed {  // an item could not be created, for no reason the save has a rule for
  std::string path;
  int error = 0;
};
struct SaveFolderInTheWay {  // a file or link holds the name of a folder the save needs
  std::string folder;
};
struct SaveFolderFailed {  // the save folder could not be made
  std::string path;
  int error = 0;
};
struct SaveFolderNamesTaken {  // every save-folder name is taken
  std::string root;
};
struct SaveWriteFailed {
  std::string path;
  int error = 0;
};
struct SaveOutOfMemory {};
struct GapFile {  // a saved file whose data was not all there
  std::string path;
  std::uint64_t unreadBytes = 0;   // written as zeros
  std::uint64_t recordedSize = 0;  // the size the scan recorded
  std::uint64_t savedSize = 0;     // less when the recorded size cannot fit its volume
};
struct SavedWithGaps {
  std::vector<GapFile> files;  // in save order
};

// Imaging.
struct ImagingSourceUnreadable {
  bool withoutSectors = false;  // open, but its sector size is unknown
  int error = 0;
};
struct ImagingFailed {
  int error = 0;
  std::string detail;  // the rescue's account: the step, the file and the system's text
};
struct ImagingLeftUnread {  // sectors written as zeros in a finished image
  std::uint64_t sectors = 0;
  int error = 0;
};

}  // namespace problem

using Problem = std::variant<problem::SourceOpenFailed, problem::ImageMapUnreadable, problem::ImageMapInvalid,
                             problem::SourceShorter, problem::ScanSourceNotAttached, problem::ScanSourceReplaced,
                             problem::ScanSourceUnreadable, problem::ScanOutOfMemory, problem::ScanLeftUnread,
                             problem::SaveSourceClosed, problem::DestinationRefused, problem::SaveCreateFailed,
                             problem::SaveFolderInTheWay, problem::SaveFolderFailed, problem::SaveFolderNamesTaken,
                             problem::SaveWriteFailed, problem::SaveOutOfMemory, problem::SavedWithGaps,
                             problem::ImagingSourceUnreadable, problem::ImagingFailed, problem::ImagingLeftUnread>;

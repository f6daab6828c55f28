#pragma once
// Saving the checked items of the recovered-item tree into a new save folder
// inside engine.destinationRoot, rebuilding their folders, names and dates.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/volume/node.h"

// Raised by the writers when the destination refuses data (a full disk, an
// I/O error), after the host has been shown the system's text.
class WriteFailure : public std::runtime_error {
 public:
  WriteFailure(int error, const std::string& text) : std::runtime_error(text), error_(error) {}
  int Error() const { return error_; }

 private:
  int error_;
};

// What the last save did, for whoever reports it.
struct SAVEREPORT {
  std::string saveFolder;          // full path of the folder made, empty when none
  std::uint64_t filesWritten = 0;  // files created and written to their end
  std::uint64_t bytesWritten = 0;  // their bytes, holes included
  bool failed = false;             // something was not saved: a read, write or creation error
  std::string errorText;           // the first failure, as the user was told it
};

extern SAVEREPORT saveReport;

// The names of the save folder: "#" first, then "#0", "#1", ...
std::string SaveFolderName(std::uint32_t attempt);
inline constexpr const char* kOrphanFolderName = "Orphan Files";

// Saves every checked item below engine.itemRoot into a new save folder in
// engine.destinationRoot. Returns 1 when everything checked was saved, 0 when
// the user stopped the save or something could not be saved (saveReport says
// which). Files written before a failure stay.
int SaveRecoveredItems();

// Saves the checked items below folder into the existing folder at path (and
// their checked descendants below them). Returns the run flag; 0 after an
// unexpected creation error, which ends the saving of that one folder.
int SaveChildren(NODE* folder, const std::string& path);

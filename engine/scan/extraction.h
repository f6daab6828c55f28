#pragma once
// Saving the checked items of a recovered-item tree into a new save folder,
// rebuilding their folders, names and dates.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/report/problem.h"
#include "engine/volume/node.h"
#include "engine/volume/operation.h"
#include "engine/volume/volume.h"
#include "platform/source_identity.h"

// Raised by the writers when the destination refuses data (a full disk, an
// I/O error), after the host has been told.
class WriteFailure : public std::runtime_error {
 public:
  explicit WriteFailure(problem::SaveWriteFailed failure)
      : std::runtime_error("Cannot save " + failure.path), failure_(std::move(failure)) {}
  const problem::SaveWriteFailed& Failure() const { return failure_; }

 private:
  problem::SaveWriteFailed failure_;
};

// A saved file whose data was not all there to read.
struct SAVEDWITHGAPS {
  const NODE* item = nullptr;
  std::string path;               // where it was saved
  std::uint64_t unreadBytes = 0;  // bytes written as zeros because they could not be read
  std::uint64_t recordedSize = 0; // the size the scan recorded
  std::uint64_t savedSize = 0;    // the size written: less when the recorded one cannot fit its volume
};

// An item saved under another name than the disk's, because the destination
// refused characters of that name.
struct SAVEDRENAMED {
  const NODE* item = nullptr;
  std::string path;  // where it was saved
  std::string name;  // its name on the disk, as UTF-8
};

// What a save did, for whoever reports it.
struct SAVEREPORT {
  std::string saveFolder;          // full path of the folder made, empty when none
  std::uint64_t filesWritten = 0;  // files created and written to their end
  std::uint64_t bytesWritten = 0;  // their bytes, holes included
  bool failed = false;             // something was not saved: a write or creation error
  std::optional<Problem> failure;  // the first failure, as the user was told it
  std::vector<SAVEDWITHGAPS> gaps; // files saved with unread bytes or cut to their volume, in save order
  std::uint64_t unreadBytes = 0;   // the unread bytes of all of them
  std::unordered_map<const NODE*, std::uint64_t> unreadByItem;  // the items of gaps with unread bytes
  std::vector<SAVEDRENAMED> renamed;  // items whose names the destination refused, in save order

  // The unread bytes of item's saved file; 0 when it had none or was not saved.
  std::uint64_t UnreadBytesOf(const NODE* item) const;
};

// One save: what to save, where, and the operation it runs as.
struct SAVEJOB {
  NODE* root = nullptr;            // the tree whose checked items are saved
  const Volume* volume = nullptr;  // for items that name no volume of their own
  std::string destinationRoot;     // the folder the save folder is made in
  platform::SourceIdentity source;  // what no file of the save may reach
};

// The names of the save folder: "#" first, then "#0", "#1", ...
std::string SaveFolderName(std::uint32_t attempt);
inline constexpr const char* kOrphanFolderName = "Orphan Files";

// Saves every checked item below job.root into a new save folder in
// job.destinationRoot. Returns 1 when everything checked was saved (also with
// unreadable bytes, written as zeros and listed in report.gaps, or under
// names the destination accepts, listed in report.renamed), 0 when the
// operation was stopped or something could not be saved (report says which).
// Each file is written under a temporary name in its folder and given its
// name once whole, so no file is ever left cut short under its name: a stop
// or a failure removes the unfinished one. Files written before stay.
// Nothing is written where the destination check refuses: the destination
// root, and "Orphan Files" when the save reuses it.
int SaveItems(const SAVEJOB& job, OPERATION& operation, SAVEREPORT& report);

// The size a save writes for item: its recorded size, cut to what its volume
// (or, for a whole disk, the device) can hold at all: a damaged record's
// size of terabytes never becomes a file of terabytes.
std::uint64_t SavableSize(const Volume& volume, const NODE& item);

// Saving checked items. Every item is created by full path inside the save
// folder (or, when its place cannot be made, inside "Orphan Files" beside it),
// under a name made safe by SafeName: whatever the disk says, nothing is
// created outside those two folders. The walk over the tree keeps its own
// stack, so no folder depth a damaged disk may show exhausts the call stack.
#include "engine/scan/extraction.h"

#include <cerrno>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/scan/file_writers.h"
#include "engine/scan/save_names.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/window_messages.h"
#include "platform/destination.h"
#include "platform/system_error.h"

SAVEREPORT saveReport;

namespace {

// Creation attempts for one item before its clash numbers count as exhausted.
constexpr std::uint32_t kMaxClashNumbers = 100000;
// Attempts at one save-folder name that fails for a reason other than a clash.
constexpr int kSaveFolderRetries = 3;
constexpr std::uint32_t kMaxSaveFolderNames = 100000;

struct SaveContext {
  std::uint64_t selectedTotal = 0;  // checked items: the progress total
  std::uint32_t nameLimit = 255;    // longest name the destination takes, in bytes
  // Next clash number to try per full path, so a thousand files of one name
  // do not each retry every number taken before them.
  std::unordered_map<std::string, std::uint32_t> nextClash;
};

SaveContext context;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string OrphanFolder() { return JoinPath(engine.destinationRoot, kOrphanFolderName); }

void NoteFailure(const std::string& text) {
  if (!saveReport.failed) saveReport.errorText = text;
  saveReport.failed = true;
}

// An error the extraction has no rule for: shown with its number and text.
void ReportCreationError(int error) {
  std::string text = "Error Num :" + std::to_string(error) + " (" + platform::SystemErrorText(error) + ")";
  Host().ShowMessage(text, "", platform::MessageIcon::Error);
  NoteFailure(text);
}

bool SavesAsFolder(const NODE& item) { return item.IsFolder() || item.child != nullptr; }

// A name short enough for the destination with room for a clash number: the
// user's choice when the host asks and gets one, else the name shortened.
// "Orphan Files" taken by a file or a link is said in words, not as a number.
void ReportOrphanFolderError(int error) {
  if (error != EEXIST) return ReportCreationError(error);
  std::string text = "Cannot make the folder " + OrphanFolder() + ": a file or link of that name is in the way.";
  Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
  NoteFailure(text);
}

std::string FittingName(const NODE& item, const std::string& name) {
  std::size_t limit = context.nameLimit > kClashPrefixRoom ? context.nameLimit - kClashPrefixRoom : 1;
  if (name.size() <= limit) return name;
  if (std::optional<std::u16string> answer = Host().AskNewName(item.name)) {
    std::string chosen = SafeName(*answer);
    if (chosen.size() <= limit) return chosen;
    return ShortenName(chosen, limit);
  }
  return ShortenName(name, limit);
}

int CreateAt(const NODE& item, const std::string& path, platform::OutputFile& file) {
  return SavesAsFolder(item) ? platform::MakeFolder(path) : file.Create(path);
}

// Creates item in folder, going to the orphan folder when its place cannot be
// made and numbering its name on clashes. The full path, or nothing after an
// error the host has been shown.
std::optional<std::string> CreateItem(const NODE& item, const std::string& folder, platform::OutputFile& file) {
  std::string place = folder;
  std::string name = SafeName(item.name);
  std::string candidate = name;
  bool redirected = false;
  for (std::uint32_t attempt = 0; attempt <= kMaxClashNumbers; ++attempt) {
    int error = CreateAt(item, JoinPath(place, candidate), file);
    switch (platform::ClassifyCreationError(error)) {
      case platform::CreationError::None:
        return JoinPath(place, candidate);
      case platform::CreationError::PathNotFound:
      case platform::CreationError::NameTooLong:
        if (redirected) {
          ReportCreationError(error);
          return std::nullopt;
        }
        if (int orphanError = platform::MakeOrReuseFolder(OrphanFolder()); orphanError != 0) {
          ReportOrphanFolderError(orphanError);
          return std::nullopt;
        }
        place = OrphanFolder();
        name = FittingName(item, name);
        redirected = true;
        [[fallthrough]];
      case platform::CreationError::Exists: {
        std::uint32_t& n = context.nextClash[JoinPath(place, name)];
        candidate = ClashName(n++, name);
        break;
      }
      case platform::CreationError::Other:
        ReportCreationError(error);
        return std::nullopt;
    }
  }
  ReportCreationError(EEXIST);
  return std::nullopt;
}

void WriteContents(const NODE& item, ItemOutput& out) {
  if (item.carvedOrigin != ORIGIN_FILE_SYSTEM) {
    WriteCarvedFile(item, out);
  } else if (engine.volumeInfo.fileSystemKind == FS_NTFS) {
    WriteNtfsFile(item, out);
  } else {
    WriteFatFile(item, out);
  }
}

// Writes the file just created, gives it its dates (the access date as both
// access and modification time; Linux keeps no creation time) and closes it.
void FinishFile(const NODE& item, platform::OutputFile& file) {
  ItemOutput out(file, item.size);
  WriteContents(item, out);
  std::optional<std::int64_t> accessed = DosDateToUnixTime(item.accessDate);
  if (int error = file.SetTimes(accessed, accessed); error != 0) RaiseWriteFailure(error);
  std::uint64_t bytes = file.Position();
  if (int error = file.Close(); error != 0) RaiseWriteFailure(error);
  saveReport.filesWritten += 1;
  saveReport.bytesWritten += bytes;
}

void ReportProgress() {
  engine.doneCount += 1;
  Host().Notify(WM_PROGRESS, engine.doneCount, context.selectedTotal);
}

struct FolderFrame {
  NODE* nextChild;   // the next child of this folder to look at
  std::string path;  // where this folder's children are created
};

}  // namespace

int SaveChildren(NODE* folder, const std::string& path) {
  int result = 1;
  std::vector<FolderFrame> stack{{folder->child, path}};
  while (!stack.empty() && Running()) {
    FolderFrame& frame = stack.back();
    NODE* item = frame.nextChild;
    if (item == nullptr) {
      stack.pop_back();
      continue;
    }
    frame.nextChild = item->next;
    if (item->checked == 0) continue;
    platform::OutputFile file;
    std::optional<std::string> created = CreateItem(*item, frame.path, file);
    if (!created) {
      // The rest of this folder is given up; the folders above go on.
      result = 0;
      stack.pop_back();
      continue;
    }
    ReportProgress();
    if (SavesAsFolder(*item)) {
      stack.push_back({item->child, *created});
    } else {
      FinishFile(*item, file);
    }
  }
  return Running() ? result : 0;
}

std::string SaveFolderName(std::uint32_t attempt) {
  return attempt == 0 ? std::string("#") : "#" + std::to_string(attempt - 1);
}

namespace {

// Makes the new save folder; its full path, or nothing after telling the host.
std::optional<std::string> MakeSaveFolder() {
  int retries = 0;
  for (std::uint32_t attempt = 0; attempt < kMaxSaveFolderNames;) {
    std::string path = JoinPath(engine.destinationRoot, SaveFolderName(attempt));
    int error = platform::MakeFolder(path);
    platform::CreationError kind = platform::ClassifyCreationError(error);
    if (kind == platform::CreationError::None) return path;
    if (kind == platform::CreationError::Exists) {
      attempt += 1;
      continue;
    }
    if (kind == platform::CreationError::Other && ++retries < kSaveFolderRetries) continue;
    std::string text = "Cannot create " + path + ": " + platform::SystemErrorText(error);
    Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
    NoteFailure(text);
    return std::nullopt;
  }
  NoteFailure("Every save folder name is taken in " + engine.destinationRoot);
  Host().ShowMessage(saveReport.errorText, "Error", platform::MessageIcon::Error);
  return std::nullopt;
}

}  // namespace

int SaveRecoveredItems() {
  saveReport = SAVEREPORT{};
  context = SaveContext{};
  context.selectedTotal = CountChecked(engine.itemRoot).items;
  context.nameLimit = platform::MaxNameBytes(engine.destinationRoot);
  std::optional<std::string> folder = MakeSaveFolder();
  if (!folder) return 0;
  saveReport.saveFolder = *folder;
  engine.doneCount = 0;
  try {
    if (engine.itemRoot != nullptr) SaveChildren(engine.itemRoot, *folder);
  } catch (const ReadFailure& failure) {
    NoteFailure(failure.what());
  } catch (const WriteFailure& failure) {
    NoteFailure(failure.what());
  } catch (const std::bad_alloc&) {
    NoteFailure("Out of memory");
    Host().ShowMessage(saveReport.errorText, "Error", platform::MessageIcon::Error);
  }
  return Running() && !saveReport.failed ? 1 : 0;
}

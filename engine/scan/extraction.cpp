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

#include "engine/scan/file_time.h"
#include "engine/scan/item_copy.h"
#include "engine/scan/save_names.h"
#include "engine/volume/item_tree.h"
#include "platform/destination.h"
#include "platform/system_error.h"

std::uint64_t SAVEREPORT::UnreadBytesOf(const NODE* item) const {
  const auto found = unreadByItem.find(item);
  return found != unreadByItem.end() ? found->second : 0;
}

namespace {

// Creation attempts for one item before its clash numbers count as exhausted.
constexpr std::uint32_t kMaxClashNumbers = 100000;
// Attempts at one save-folder name that fails for a reason other than a clash.
constexpr int kSaveFolderRetries = 3;
constexpr std::uint32_t kMaxSaveFolderNames = 100000;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// One save under way: the job, the operation, the report, and what the save
// keeps while it runs.
struct SaveContext {
  const SAVEJOB& job;
  OPERATION& operation;
  SAVEREPORT& report;
  std::uint64_t selectedTotal = 0;  // checked items: the progress total
  std::uint32_t nameLimit = 255;    // longest name the destination takes, in bytes
  // Next clash number to try per full path, so a thousand files of one name
  // do not each retry every number taken before them.
  std::unordered_map<std::string, std::uint32_t> nextClash{};

  std::string OrphanFolder() const { return JoinPath(job.destinationRoot, kOrphanFolderName); }
  void NoteFailure(const std::string& text) {
    if (!report.failed) report.errorText = text;
    report.failed = true;
  }
};

// An error the extraction has no rule for: shown with its number and text.
void ReportCreationError(SaveContext& context, int error) {
  std::string text = "Error Num :" + std::to_string(error) + " (" + platform::SystemErrorText(error) + ")";
  context.operation.Host().ShowMessage(text, "", platform::MessageIcon::Error);
  context.NoteFailure(text);
}

bool SavesAsFolder(const NODE& item) { return item.IsFolder() || item.child != nullptr; }

// A name short enough for the destination with room for a clash number: the
// user's choice when the host asks and gets one, else the name shortened.
// "Orphan Files" taken by a file or a link is said in words, not as a number.
void ReportOrphanFolderError(SaveContext& context, int error) {
  if (error != EEXIST) return ReportCreationError(context, error);
  std::string text = "Cannot make the folder " + context.OrphanFolder() + ": a file or link of that name is in the way.";
  context.operation.Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
  context.NoteFailure(text);
}

std::string FittingName(SaveContext& context, const NODE& item, const std::string& name) {
  std::size_t limit = context.nameLimit > kClashPrefixRoom ? context.nameLimit - kClashPrefixRoom : 1;
  if (name.size() <= limit) return name;
  if (std::optional<std::u16string> answer = context.operation.Host().AskNewName(item.name)) {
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
std::optional<std::string> CreateItem(SaveContext& context, const NODE& item, const std::string& folder,
                                      platform::OutputFile& file) {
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
          ReportCreationError(context, error);
          return std::nullopt;
        }
        if (int orphanError = platform::MakeOrReuseFolder(context.OrphanFolder()); orphanError != 0) {
          ReportOrphanFolderError(context, orphanError);
          return std::nullopt;
        }
        place = context.OrphanFolder();
        name = FittingName(context, item, name);
        redirected = true;
        [[fallthrough]];
      case platform::CreationError::Exists: {
        std::uint32_t& n = context.nextClash[JoinPath(place, name)];
        candidate = ClashName(n++, name);
        break;
      }
      case platform::CreationError::Other:
        ReportCreationError(context, error);
        return std::nullopt;
    }
  }
  ReportCreationError(context, EEXIST);
  return std::nullopt;
}

// Writes an item's bytes into the file just created; a failed write raises
// WriteFailure after the host has been shown the system's text.
class FileSink final : public ItemSink {
 public:
  FileSink(platform::OutputFile& file, platform::EngineHost& host) : file_(file), host_(host) {}
  void Put(ByteSpan bytes) override { Check(file_.Write(bytes.data(), bytes.size())); }
  void PutZeros(std::uint64_t count) override { Check(file_.Skip(count)); }
  void Check(int error) const {
    if (error == 0) return;
    const std::string text = platform::SystemErrorText(error);
    host_.ShowMessage(text, "Error", platform::MessageIcon::Error);
    throw WriteFailure(error, text);
  }

 private:
  platform::OutputFile& file_;
  platform::EngineHost& host_;
};

// Writes the file just created, gives it its dates (its modification time,
// and its access date as access time; Linux keeps no creation time) and
// closes it.
void FinishFile(SaveContext& context, const NODE& item, platform::OutputFile& file, const std::string& path) {
  const Volume* volume = item.volume != nullptr ? item.volume : context.job.volume;
  FileSink sink(file, context.operation.Host());
  ITEMCOPY copy;
  std::uint64_t size = 0;
  if (volume != nullptr) {
    size = SavableSize(*volume, item);
    copy = CopyItemData(*volume, item, sink, size);
  }
  const std::optional<UNIXTIME> modified = UnixTimeOf(item.modified);
  sink.Check(file.SetTimes(DosDateToUnixTime(item.accessDate),
                           modified ? std::optional<std::int64_t>(modified->seconds) : std::nullopt,
                           modified ? modified->nanoseconds : 0));
  std::uint64_t bytes = file.Position();
  sink.Check(file.Close());
  SAVEREPORT& report = context.report;
  report.filesWritten += 1;
  report.bytesWritten += bytes;
  if (copy.unread.Clean() && size == item.size) return;
  report.gaps.push_back({&item, path, copy.unread.UnreadBytes(), item.size, size});
  report.unreadBytes += copy.unread.UnreadBytes();
  if (!copy.unread.Clean()) report.unreadByItem[&item] = copy.unread.UnreadBytes();
}

void ReportProgress(SaveContext& context) {
  OPERATION& operation = context.operation;
  operation.doneCount += 1;
  operation.Progress(operation.doneCount, context.selectedTotal);
}

struct FolderFrame {
  NODE* nextChild;              // the next child of this folder to look at
  std::string path;             // where this folder's children are created
  const NODE* saved = nullptr;  // the item saved as this folder; null for the save folder
};

// Gives a saved folder its item's modification time, once everything inside
// it is written (each file created there changes it). A folder whose time
// cannot be set has lost nothing, so that is not reported.
void FinishFolder(const FolderFrame& frame) {
  const std::optional<UNIXTIME> modified = frame.saved != nullptr ? UnixTimeOf(frame.saved->modified) : std::nullopt;
  if (modified) platform::SetFolderModified(frame.path, modified->seconds, modified->nanoseconds);
}

// Saves the checked items below folder into the existing folder at path (and
// their checked descendants below them). Returns 0 after an unexpected
// creation error, which ends the saving of that one folder.
int SaveChildren(SaveContext& context, NODE* folder, const std::string& path) {
  int result = 1;
  std::vector<FolderFrame> stack{{folder->child, path}};
  while (!stack.empty() && context.operation.Running()) {
    FolderFrame& frame = stack.back();
    NODE* item = frame.nextChild;
    if (item == nullptr) {
      FinishFolder(frame);
      stack.pop_back();
      continue;
    }
    frame.nextChild = item->next;
    if (item->checked == 0) continue;
    platform::OutputFile file;
    std::optional<std::string> created = CreateItem(context, *item, frame.path, file);
    if (!created) {
      // The rest of this folder is given up; the folders above go on.
      result = 0;
      stack.pop_back();
      continue;
    }
    ReportProgress(context);
    if (SavesAsFolder(*item)) {
      stack.push_back({item->child, *created, item});
    } else {
      FinishFile(context, *item, file, *created);
    }
  }
  return context.operation.Running() ? result : 0;
}

// Makes the new save folder; its full path, or nothing after telling the host.
std::optional<std::string> MakeSaveFolder(SaveContext& context) {
  int retries = 0;
  platform::EngineHost& host = context.operation.Host();
  for (std::uint32_t attempt = 0; attempt < kMaxSaveFolderNames;) {
    std::string path = JoinPath(context.job.destinationRoot, SaveFolderName(attempt));
    int error = platform::MakeFolder(path);
    platform::CreationError kind = platform::ClassifyCreationError(error);
    if (kind == platform::CreationError::None) return path;
    if (kind == platform::CreationError::Exists) {
      attempt += 1;
      continue;
    }
    if (kind == platform::CreationError::Other && ++retries < kSaveFolderRetries) continue;
    std::string text = "Cannot create " + path + ": " + platform::SystemErrorText(error);
    host.ShowMessage(text, "Error", platform::MessageIcon::Error);
    context.NoteFailure(text);
    return std::nullopt;
  }
  context.NoteFailure("Every save folder name is taken in " + context.job.destinationRoot);
  host.ShowMessage(context.report.errorText, "Error", platform::MessageIcon::Error);
  return std::nullopt;
}

}  // namespace

std::string SaveFolderName(std::uint32_t attempt) {
  return attempt == 0 ? std::string("#") : "#" + std::to_string(attempt - 1);
}

std::uint64_t SavableSize(const Volume& volume, const NODE& item) {
  const VOLUMEGEOMETRY& v = volume.Geometry();
  const std::uint64_t sectorBytes = volume.SectorBytes();
  // A whole disk holds what the device holds; a volume what its sectors hold.
  const std::uint64_t sectors = volume.Driver() == nullptr ? volume.DeviceSectors() : v.totalSectors;
  std::uint64_t room = 0;
  if (__builtin_mul_overflow(sectors, sectorBytes, &room)) return item.size;
  return std::min(item.size, room);
}

int SaveItems(const SAVEJOB& job, OPERATION& operation, SAVEREPORT& report) {
  report = SAVEREPORT{};
  SaveContext context{job, operation, report};
  context.selectedTotal = CountChecked(job.root).items;
  context.nameLimit = platform::MaxNameBytes(job.destinationRoot);
  std::optional<std::string> folder = MakeSaveFolder(context);
  if (!folder) return 0;
  report.saveFolder = *folder;
  operation.doneCount = 0;
  try {
    if (job.root != nullptr) SaveChildren(context, job.root, *folder);
  } catch (const WriteFailure& failure) {
    context.NoteFailure(failure.what());
  } catch (const std::bad_alloc&) {
    context.NoteFailure("Out of memory");
    operation.Host().ShowMessage(report.errorText, "Error", platform::MessageIcon::Error);
  }
  return operation.Running() && !report.failed ? 1 : 0;
}

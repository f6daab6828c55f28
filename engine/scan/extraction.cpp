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
#include "platform/destination_check.h"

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
// A file being written is called this (and a number) until it is whole; a
// file of this name left behind was cut short by the program's sudden end.
constexpr const char* kUnfinishedPrefix = ".retrova-unfinished-";

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Raised when the destination check refuses a folder the save was about to
// write in, after the host has been told why: the save ends there.
class DestinationRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  std::uint32_t nextUnfinished = 0;  // number of the next temporary name
  bool orphanFolderChecked = false;  // "Orphan Files" passed the destination check

  std::string OrphanFolder() const { return JoinPath(job.destinationRoot, kOrphanFolderName); }
  void NoteFailure(const Problem& problem) {
    if (!report.failed) report.failure = problem;
    report.failed = true;
  }
  void Fail(const Problem& problem) {
    operation.Host().Report(problem);
    NoteFailure(problem);
  }
};

// An error the extraction has no rule for: shown with its number and text,
// and the path it came from.
void ReportCreationError(SaveContext& context, int error, const std::string& path) {
  context.Fail(problem::SaveCreateFailed{path, error});
}

bool SavesAsFolder(const NODE& item) { return item.IsFolder() || item.child != nullptr; }

// "Orphan Files" made, or reused when it is there: then it may be anything,
// a mount of the source among others, so it passes the destination check
// before anything is written in it. Raises DestinationRefused when refused;
// false after another failure the host has been told of.
bool OrphanFolderReady(SaveContext& context) {
  const std::string folder = context.OrphanFolder();
  if (int error = platform::MakeOrReuseFolder(folder); error != 0) {
    if (error != EEXIST) {
      ReportCreationError(context, error, folder);
    } else {
      // Taken by a file or a link: said in words, not as a number.
      context.Fail(problem::SaveFolderInTheWay{folder});
    }
    return false;
  }
  if (context.orphanFolderChecked) return true;
  if (std::optional<std::string> hazard = platform::DestinationHazard(folder, context.job.source)) {
    context.Fail(problem::DestinationRefused{*hazard});
    throw DestinationRefused(*hazard);
  }
  context.orphanFolderChecked = true;
  return true;
}

// A name short enough for the destination with room for a clash number: the
// user's choice when the host asks and gets one, else the name shortened.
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

// Whether a failed creation may be the destination refusing characters of
// the name; file systems say so differently (EINVAL, ENOENT, EPERM, EILSEQ).
bool MayBeRefusedName(int error, const std::string& name) {
  return error != 0 && error != EEXIST && error != ENAMETOOLONG && PortableName(name) != name;
}

// Gives item its entry in folder by makeAt(full path) (a new folder, or a
// whole file given its name): numbered on clashes, in the orphan folder when
// its place cannot be made, with the characters the destination refuses
// replaced. The full path, or nothing after an error the host has been told of.
template <typename MakeAt>
std::optional<std::string> PlaceItem(SaveContext& context, const NODE& item, const std::string& folder, MakeAt makeAt) {
  std::string place = folder;
  std::string name = SafeName(item.name);
  const std::string diskName = name;
  std::string candidate = name;
  bool redirected = false;
  bool portable = false;
  for (std::uint32_t attempt = 0; attempt <= kMaxClashNumbers; ++attempt) {
    const std::string path = JoinPath(place, candidate);
    int error = makeAt(path);
    if (!portable && MayBeRefusedName(error, name)) {
      portable = true;
      name = PortableName(name);
      candidate = name;
      continue;
    }
    switch (platform::ClassifyCreationError(error)) {
      case platform::CreationError::None:
        if (portable) context.report.renamed.push_back({&item, path, diskName});
        return path;
      case platform::CreationError::PathNotFound:
      case platform::CreationError::NameTooLong:
        if (redirected) {
          ReportCreationError(context, error, path);
          return std::nullopt;
        }
        if (!OrphanFolderReady(context)) return std::nullopt;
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
        ReportCreationError(context, error, path);
        return std::nullopt;
    }
  }
  ReportCreationError(context, EEXIST, JoinPath(place, name));
  return std::nullopt;
}

// Creates the temporary file an item is written into: in folder, or in the
// orphan folder when no file can be made in folder (its path is too long).
// Its full path, or nothing after an error the host has been told of.
std::optional<std::string> CreateUnfinished(SaveContext& context, const std::string& folder,
                                            platform::OutputFile& file) {
  std::string place = folder;
  for (std::uint32_t attempt = 0; attempt <= kMaxClashNumbers; ++attempt) {
    const std::string path = JoinPath(place, kUnfinishedPrefix + std::to_string(context.nextUnfinished++));
    const int error = file.Create(path);
    const platform::CreationError kind = platform::ClassifyCreationError(error);
    if (kind == platform::CreationError::None) return path;
    if (kind == platform::CreationError::Exists) continue;
    const bool placeMissing = kind == platform::CreationError::PathNotFound || kind == platform::CreationError::NameTooLong;
    if (!placeMissing || place != folder) {
      ReportCreationError(context, error, path);
      return std::nullopt;
    }
    if (!OrphanFolderReady(context)) return std::nullopt;
    place = context.OrphanFolder();
  }
  ReportCreationError(context, EEXIST, place);
  return std::nullopt;
}

// The temporary file of one item, removed unless it was given its name.
class UnfinishedFile {
 public:
  explicit UnfinishedFile(std::string path) : path_(std::move(path)) {}
  ~UnfinishedFile() {
    if (!named_) platform::RemoveFile(path_);
  }
  UnfinishedFile(const UnfinishedFile&) = delete;
  UnfinishedFile& operator=(const UnfinishedFile&) = delete;
  const std::string& Path() const { return path_; }
  void Named() { named_ = true; }

 private:
  std::string path_;
  bool named_ = false;
};

// Writes an item's bytes into its file; a failed write raises WriteFailure
// after the host has been told which file could not be saved and why.
class FileSink final : public ItemSink {
 public:
  FileSink(platform::OutputFile& file, EngineHost& host, std::string path)
      : file_(file), host_(host), path_(std::move(path)) {}
  void Put(ByteSpan bytes) override { Check(file_.Write(bytes.data(), bytes.size())); }
  void PutZeros(std::uint64_t count) override { Check(file_.Skip(count)); }
  void Check(int error) const {
    if (error == 0) return;
    problem::SaveWriteFailed failure{path_, error};
    host_.Report(failure);
    throw WriteFailure(std::move(failure));
  }

 private:
  platform::OutputFile& file_;
  EngineHost& host_;
  std::string path_;  // where the file is to be saved, for the message
};

// What was written for one file.
struct WRITTENFILE {
  ITEMCOPY copy;
  std::uint64_t size = 0;   // the size meant to be written
  std::uint64_t bytes = 0;  // the file's length
};

// Writes the file just created, gives it its dates (its modification time,
// and its access date as access time; Linux keeps no creation time) and
// closes it. A stop leaves it unfinished (copy.stopped). path names it in
// messages.
WRITTENFILE FinishFile(SaveContext& context, const NODE& item, platform::OutputFile& file, const std::string& path) {
  const Volume* volume = item.volume != nullptr ? item.volume : context.job.volume;
  FileSink sink(file, context.operation.Host(), path);
  WRITTENFILE written;
  if (volume != nullptr) {
    written.size = SavableSize(*volume, item);
    const OPERATION& operation = context.operation;
    written.copy = CopyItemData(*volume, item, sink, written.size, [&operation] { return operation.Running(); });
    if (written.copy.stopped) return written;
  }
  const std::optional<UNIXTIME> modified = UnixTimeOf(item.modified);
  sink.Check(file.SetTimes(DosDateToUnixTime(item.accessDate),
                           modified ? std::optional<std::int64_t>(modified->seconds) : std::nullopt,
                           modified ? modified->nanoseconds : 0));
  written.bytes = file.Position();
  sink.Check(file.Close());
  return written;
}

void CountSavedFile(SaveContext& context, const NODE& item, const WRITTENFILE& written, const std::string& path) {
  SAVEREPORT& report = context.report;
  report.filesWritten += 1;
  report.bytesWritten += written.bytes;
  const READREPORT& unread = written.copy.unread;
  if (unread.Clean() && written.size == item.size) return;
  report.gaps.push_back({&item, path, unread.UnreadBytes(), item.size, written.size});
  report.unreadBytes += unread.UnreadBytes();
  if (!unread.Clean()) report.unreadByItem[&item] = unread.UnreadBytes();
}

void ReportProgress(SaveContext& context) {
  OPERATION& operation = context.operation;
  operation.doneCount += 1;
  operation.Progress(operation.doneCount, context.selectedTotal);
}

// Saves one file into folder: written whole under a temporary name, then
// given its own. False when it could not be created or named (the host has
// been told) or the save was stopped while it was written.
bool SaveFile(SaveContext& context, const NODE& item, const std::string& folder) {
  platform::OutputFile file;
  std::optional<std::string> created = CreateUnfinished(context, folder, file);
  if (!created) return false;
  UnfinishedFile unfinished(*created);
  ReportProgress(context);
  const WRITTENFILE written = FinishFile(context, item, file, JoinPath(folder, SafeName(item.name)));
  if (written.copy.stopped) return false;
  std::optional<std::string> path = PlaceItem(context, item, folder, [&unfinished](const std::string& at) {
    return platform::RenameNoReplace(unfinished.Path(), at);
  });
  if (!path) return false;
  unfinished.Named();
  CountSavedFile(context, item, written, *path);
  return true;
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
    if (!SavesAsFolder(*item)) {
      if (!SaveFile(context, *item, frame.path) && context.operation.Running()) {
        // The rest of this folder is given up; the folders above go on.
        result = 0;
        stack.pop_back();
      }
      continue;
    }
    std::optional<std::string> created = PlaceItem(context, *item, frame.path, platform::MakeFolder);
    if (!created) {
      result = 0;
      stack.pop_back();
      continue;
    }
    ReportProgress(context);
    stack.push_back({item->child, *created, item});
  }
  return context.operation.Running() ? result : 0;
}

// Makes the new save folder; its full path, or nothing after telling the host.
std::optional<std::string> MakeSaveFolder(SaveContext& context) {
  int retries = 0;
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
    context.Fail(problem::SaveFolderFailed{path, error});
    return std::nullopt;
  }
  context.Fail(problem::SaveFolderNamesTaken{context.job.destinationRoot});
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
  if (std::optional<std::string> hazard = platform::DestinationHazard(job.destinationRoot, job.source)) {
    context.Fail(problem::DestinationRefused{*hazard});
    return 0;
  }
  context.selectedTotal = CountChecked(job.root).items;
  context.nameLimit = platform::MaxNameBytes(job.destinationRoot);
  std::optional<std::string> folder = MakeSaveFolder(context);
  if (!folder) return 0;
  report.saveFolder = *folder;
  operation.doneCount = 0;
  try {
    if (job.root != nullptr) SaveChildren(context, job.root, *folder);
  } catch (const WriteFailure& failure) {
    context.NoteFailure(failure.Failure());
  } catch (const DestinationRefused&) {
    // Told and noted where it was found.
  } catch (const std::bad_alloc&) {
    context.Fail(problem::SaveOutOfMemory{});
  }
  return operation.Running() && !report.failed ? 1 : 0;
}

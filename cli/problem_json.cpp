/*
 * Writes the engine's problems as JSON. WriteProblemsJson opens one object per problem, std::visit
 * picks the Facts overload for the problem's alternative, which writes "kind" and its facts as
 * keys, and then the message text from frontend::ProblemText is added under "message". Facts
 * writes only keys and values into the object its caller began and ends, so each overload must
 * leave the writer inside that same object. The keys here are the JSON's field names; renaming one
 * changes the output every consumer reads.
 */
#include "cli/problem_json.h"

#include "frontend/problem_text.h"

namespace {

// Writes one problem's kind and facts into the object already begun.
class Facts {
 public:
  // Keeps a reference to the writer, so a Facts must not outlive it.
  explicit Facts(JsonWriter& json) : json_(json) {}

  // Every overload writes "kind" first, then its facts, in a fixed order per alternative.
  void operator()(const problem::SourceOpenFailed& p) {
    Kind("sourceOpenFailed");
    Text("path", p.path);
    Error(p.error);
    Flag("blockDevice", p.blockDevice);
  }
  void operator()(const problem::ImageMapUnreadable& p) {
    Kind("imageMapUnreadable");
    Text("mapPath", p.mapPath);
    Error(p.error);
  }
  void operator()(const problem::ImageMapInvalid& p) {
    Kind("imageMapInvalid");
    Text("mapPath", p.mapPath);
    Text("reason", p.reason);
  }
  void operator()(const problem::SourceShorter& p) {
    Kind("sourceShorter");
    Count("missingSectors", p.missingSectors);
  }
  void operator()(const problem::ScanSourceNotAttached& p) {
    Kind("scanSourceNotAttached");
    Text("drive", p.drive);
    Flag("logicalDrive", p.logicalDrive);
  }
  void operator()(const problem::ScanSourceReplaced& p) {
    Kind("scanSourceReplaced");
    // The key is "source", though the field is sourceName.
    Text("source", p.sourceName);
  }
  void operator()(const problem::ScanSourceUnreadable& p) {
    Kind("scanSourceUnreadable");
    Text("source", p.sourceName);
    Error(p.error);
  }
  void operator()(const problem::ScanOutOfMemory&) { Kind("scanOutOfMemory"); }
  void operator()(const problem::ScanLeftUnread& p) {
    Kind("scanLeftUnread");
    Count("sectors", p.sectors);
    Error(p.error);
  }
  void operator()(const problem::SaveSourceClosed&) { Kind("saveSourceClosed"); }
  void operator()(const problem::DestinationRefused& p) {
    Kind("destinationRefused");
    Text("reason", p.reason);
  }
  void operator()(const problem::SaveCreateFailed& p) {
    Kind("saveCreateFailed");
    Text("path", p.path);
    Error(p.error);
  }
  void operator()(const problem::SaveFolderInTheWay& p) {
    Kind("saveFolderInTheWay");
    // The folder in the way is written under "path", like the other save problems.
    Text("path", p.folder);
  }
  void operator()(const problem::SaveFolderFailed& p) {
    Kind("saveFolderFailed");
    Text("path", p.path);
    Error(p.error);
  }
  void operator()(const problem::SaveFolderNamesTaken& p) {
    Kind("saveFolderNamesTaken");
    // The root of the save is written under "path" too.
    Text("path", p.root);
  }
  void operator()(const problem::SaveWriteFailed& p) {
    Kind("saveWriteFailed");
    Text("path", p.path);
    Error(p.error);
  }
  void operator()(const problem::SaveOutOfMemory&) { Kind("saveOutOfMemory"); }
  // The only nested facts: an array under "files" with one object per file, filled by the same
  // helpers, which work inside any object begun on the writer.
  void operator()(const problem::SavedWithGaps& p) {
    Kind("savedWithGaps");
    json_.Key("files");
    json_.BeginArray();
    for (const problem::GapFile& file : p.files) {
      json_.BeginObject();
      Text("path", file.path);
      Count("unreadBytes", file.unreadBytes);
      Count("recordedSize", file.recordedSize);
      Count("savedSize", file.savedSize);
      json_.EndObject();
    }
    json_.EndArray();
  }
  void operator()(const problem::ImagingSourceUnreadable& p) {
    Kind("imagingSourceUnreadable");
    Flag("withoutSectors", p.withoutSectors);
    Error(p.error);
  }
  void operator()(const problem::ImagingFailed& p) {
    Kind("imagingFailed");
    Error(p.error);
  }
  void operator()(const problem::ImagingLeftUnread& p) {
    Kind("imagingLeftUnread");
    Count("sectors", p.sectors);
    Error(p.error);
  }

 private:
  void Kind(const char* kind) { Text("kind", kind); }
  void Text(const char* key, const std::string& value) {
    json_.Key(key);
    json_.String(value);
  }
  void Count(const char* key, std::uint64_t value) {
    json_.Key(key);
    json_.Number(value);
  }
  void Flag(const char* key, bool value) {
    json_.Key(key);
    json_.Bool(value);
  }
  // Written as a signed number, the raw int value of the error, so a negative code survives as it
  // is.
  void Error(int error) {
    json_.Key("error");
    json_.SignedNumber(error);
  }
  JsonWriter& json_;
};

}  // namespace

void WriteProblemsJson(JsonWriter& json, const std::vector<Problem>& problems) {
  json.Key("problems");
  json.BeginArray();
  for (const Problem& problem : problems) {
    json.BeginObject();
    // std::visit needs a Facts overload for every alternative of Problem, so a new problem kind
    // does not compile until one is added here.
    std::visit(Facts(json), problem);
    json.Key("message");
    json.String(frontend::ProblemText(problem).text);
    json.EndObject();
  }
  json.EndArray();
}

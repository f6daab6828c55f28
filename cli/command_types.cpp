// retrova-cli types: the signature catalogue as the file-type page lists it.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/options.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"

namespace {

// Each pattern byte becomes two lowercase hex digits, high nibble first, so bytes 0x4A 0x0F give
// "4a0f"; a patternLength of 0 gives an empty string.
std::string PatternHex(const FILESIGNATURE& record) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < record.patternLength; ++i) {
    hex.push_back(kDigits[record.pattern[i] >> 4]);
    hex.push_back(kDigits[record.pattern[i] & 15]);
  }
  return hex;
}

// Writes one object per entry of session.signatureList, in list order, under the catalogue path
// that was actually read.
void PrintJson(const std::string& path) {
  JsonWriter json;
  json.BeginObject();
  json.Key("catalogue");
  json.String(path);
  json.Key("types");
  json.BeginArray();
  for (const FILESIGNATURE& record : session.signatureList) {
    json.BeginObject();
    json.Key("typeName");
    json.String(record.typeName);
    json.Key("extension");
    json.String(record.extension);
    json.Key("category");
    json.String(record.category);
    json.Key("typeNumber");
    json.Number(record.typeNumber);
    json.Key("pattern");
    json.String(PatternHex(record));
    json.Key("patternOffset");
    json.Number(record.patternOffset);
    json.Key("patternLength");
    json.Number(record.patternLength);
    json.Key("defaultSize");
    json.Number(record.defaultSize);
    json.Key("selected");
    json.Bool(record.selected != 0);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

void PrintTable(const std::string& path) {
  std::printf("catalogue: %s\n", path.c_str());
  // Fixed column widths line the rows up under this header; a value longer than its width pushes
  // later columns right instead of being cut off.
  std::printf("%-36s %-8s %-12s %6s  %-22s %6s  %s\n", "name", "ext", "category", "type", "pattern", "offset",
              "preselected");
  for (const FILESIGNATURE& record : session.signatureList) {
    std::printf("%-36s %-8s %-12s %6u  %-22s %6u  %s\n", record.typeName, record.extension, record.category,
                static_cast<unsigned>(record.typeNumber), PatternHex(record).c_str(),
                static_cast<unsigned>(record.patternOffset), record.selected != 0 ? "yes" : "no");
  }
}

}  // namespace

int RunTypes(const Arguments& args) {
  CommandLine line = ParseCommandLine(args, {"catalogue"}, {"json", "quiet"});
  if (!line.words.empty()) throw UsageError("types takes no SOURCE");
  // An absent --catalogue becomes an empty string, and the listing below then names
  // SignatureCataloguePath() as the file shown.
  std::string file = line.Value("catalogue").value_or("");
  std::string error;
  if (!LoadCatalogueForListing(file, error)) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return EXIT_FAILED;
  }
  std::string path = file.empty() ? SignatureCataloguePath() : file;
  if (line.Has("json")) {
    PrintJson(path);
  } else {
    PrintTable(path);
  }
  // The list is freed only after printing, because both printers read session.signatureList
  // directly.
  FreeSignatureList();
  return EXIT_DONE;
}

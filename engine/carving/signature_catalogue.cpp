#include "engine/carving/signature_catalogue.h"

#include <algorithm>
#include <cstring>

#include "platform/executable_dir.h"

// The build passes the installed data folder; this is only its fallback.
#ifndef RETROVA_DATA_DIR
#define RETROVA_DATA_DIR "/usr/local/share/quorvel-retrova"
#endif

namespace {

// Text fields come from a file anyone can edit; each is made NUL-terminated
// within its own bytes so no reader runs past it.
void TerminateTextFields(FILESIGNATURE& record) {
  record.typeName[sizeof record.typeName - 1] = '\0';
  record.extension[sizeof record.extension - 1] = '\0';
  record.category[sizeof record.category - 1] = '\0';
}

}  // namespace

std::vector<std::string> CataloguePlaces() {
  const std::string programFolder = platform::ExecutableDirectory();
  // An installed tree moved elsewhere as a whole keeps its data folder beside bin/.
  return {programFolder + "/" + kCatalogueFileName, std::string(RETROVA_DATA_DIR) + "/" + kCatalogueFileName,
          programFolder + "/../share/quorvel-retrova/" + kCatalogueFileName};
}

bool ReadSignatureRecords(platform::SourceDevice& file, std::vector<FILESIGNATURE>& records) {
  records.clear();
  std::uint64_t offset = 0;
  for (;;) {
    FILESIGNATURE record{};
    platform::ReadResult result = file.ReadAt(offset, &record, sizeof record);
    if (result.error != 0) {
      // A file that cannot be read whole cannot be trusted in part either.
      records.clear();
      return false;
    }
    // A record cut short by the end of the file is no file type; the records
    // before it stand.
    if (result.bytesRead < sizeof record) break;
    TerminateTextFields(record);
    bool last = record.next == 0;
    records.push_back(record);
    if (last) break;
    offset += sizeof record;
  }
  return true;
}

std::uint64_t FileSizeInBytes(const std::string& sizeText, const std::string& unit) {
  std::uint64_t multiplier = unit == "KB" ? 1024ULL : unit == "MB" ? 1048576ULL : 1073741824ULL;
  std::size_t at = 0;
  while (at < sizeText.size() && (sizeText[at] == ' ' || sizeText[at] == '\t')) ++at;
  constexpr std::uint64_t kFarTooLarge = 1ULL << 33;  // beyond 4 GB in any unit; keeps the product in 64 bits
  std::uint64_t value = 0;
  for (; at < sizeText.size() && sizeText[at] >= '0' && sizeText[at] <= '9'; ++at) {
    value = value * 10 + static_cast<std::uint64_t>(sizeText[at] - '0');
    if (value > kFarTooLarge) return kFarTooLarge * multiplier;
  }
  return value * multiplier;
}

std::vector<FILESIGNATURE> BuildSelectedSignatures(const std::vector<FILESIGNATURE>& catalogue,
                                                   const std::string& sizeText, const std::string& unit,
                                                   std::uint32_t& count) {
  std::uint64_t bytes = FileSizeInBytes(sizeText, unit);
  auto userSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFULL));
  std::vector<FILESIGNATURE> selected;
  for (auto record = catalogue.rbegin(); record != catalogue.rend(); ++record) {
    if (record->selected == 0) continue;
    FILESIGNATURE copy = *record;
    copy.userSize = userSize;
    if (copy.defaultSize == 0) copy.defaultSize = 1;
    selected.push_back(copy);
  }
  count = static_cast<std::uint32_t>(selected.size());
  return selected;
}

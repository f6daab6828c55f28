// Loading the file-type catalogue from any bytes: whole records are taken,
// a cut-short one is not, and every text field ends inside its record. The
// selected list built from it then drives a signature search over the same
// bytes, so patterns of any length and offset meet the search.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/carving/carving_loop.h"
#include "engine/carving/signature_catalogue.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"

namespace {

bool Terminated(const char* field, std::size_t size) { return std::memchr(field, 0, size) != nullptr; }

void SearchWith(std::vector<FILESIGNATURE> selected, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.resize((size + 511) / 512 * 512);
  EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(std::move(bytes)));
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.signatureList = std::move(selected);
  session.runFlag = 1;
  CarveSessionSignatures();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetEngine();
  session.catalogue = std::make_unique<platform::MemorySource>(std::vector<std::uint8_t>(data, data + size));
  if (LoadSignatureCatalogue() != 0) {
    for (const FILESIGNATURE& record : session.signatureList) {
      if (!Terminated(record.typeName, sizeof record.typeName) ||
          !Terminated(record.extension, sizeof record.extension) ||
          !Terminated(record.category, sizeof record.category)) {
        __builtin_trap();
      }
    }
    std::uint32_t count = 0;
    std::vector<FILESIGNATURE> selected = BuildSelectedSignatures(session.signatureList, "64", "KB", count);
    session.catalogue.reset();
    SearchWith(std::move(selected), data, size);
  }
  ResetEngine();
  return 0;
}

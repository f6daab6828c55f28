// Each recogniser alone over any content: the first input byte picks the
// recogniser (by its place in the fuzz signature list), the rest is the
// source, its first sector the candidate's start.
#include <cstdint>
#include <vector>

#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"
#include "tests/fuzz/fuzz_signatures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::vector<FILESIGNATURE> kList = fuzz::SelectedList();
  FILESIGNATURE record = kList[data[0] % kList.size()];
  Recogniser recognise = FindRecogniser(record.typeNumber);
  if (recognise == nullptr) __builtin_trap();
  ResetEngine();
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  bytes.resize((bytes.size() + 511) / 512 * 512);
  EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(std::move(bytes)));
  session.runFlag = 1;
  ClearClaimedSectors();
  recognise(0, record);
  ResetEngine();
  return 0;
}

// Each recogniser alone over any content: the first input byte picks the
// format (by its place in the registration table), the rest is the source,
// its first sector the candidate's start. A measured size is never checked
// against the source here: the carving loop caps it.
#include <cstdint>
#include <vector>

#include "engine/carving/recognisers/claimed_sectors.h"
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/format_descriptor.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/support/recording_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::span<const FormatDescriptor* const> formats = RegisteredFormats();
  Recogniser recognise = formats[data[0] % formats.size()]->recognise;
  ResetEngine();
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  bytes.resize((bytes.size() + 511) / 512 * 512);
  EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(std::move(bytes)));
  session.runFlag = 1;
  {
    CARVESEARCH search{session.runFlag, {}};
    CarvedContent content(*session.volume, 0, search);
    RecogniserResult result = recognise(content);
    if (result.skip > result.size) __builtin_trap();  // a find never steps over more than itself
  }
  ResetEngine();
  return 0;
}

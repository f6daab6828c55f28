// A whole scan over any image, as the scan commands run it: bit 0 of the
// first input byte picks the deleted-files scan (file system alone) or the
// format scan (file system, then the signature search); the rest is the
// image. Recognition, every scanner, orphan attachment and pruning meet
// damaged bytes; the scan must end and its tree free cleanly.
#include <cstdint>
#include <vector>

#include "engine/driver/scan_driver.h"
#include "engine/volume/boot_sector.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "engine/session/source_open.h"
#include "platform/memory_source.h"
#include "tests/fuzz/fuzz_signatures.h"
#include "tests/support/recording_host.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  const int scanFlag = (data[0] & 1) != 0 ? SCAN_WITH_SIGNATURES : SCAN_FILE_SYSTEM;
  ResetEngine();
  std::vector<std::uint8_t> image(data + 1, data + size);
  image.resize((image.size() + 511) / 512 * 512);
  EngineSession::UseDevice(std::make_unique<platform::MemorySource>(image));
  if (!EngineSession::Recognise()) {
    // Opened as a raw drive, as the scan commands do with an unknown volume.
    EngineSession::UseWholeDisk(std::make_unique<platform::MemorySource>(image));
  }
  session.signatureList = fuzz::SelectedList();
  session.runFlag = 1;
  ScanVolume(scanFlag);
  ResetEngine();
  return 0;
}

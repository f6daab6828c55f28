/*
 * Writes one output file for a save: Put passes real bytes to the file only below zeroFrom_ and
 * hands the rest to PutZeros, which skips over them as a hole; both cut at Remaining(), so the
 * file never grows past the size. Any failed write or skip ends in RaiseWriteFailure. CopySectors
 * feeds Put from sector reads through a single reused buffer.
 */
#include "engine/scan/item_output.h"

#include <algorithm>
#include <vector>

#include "engine/scan/extraction.h"
#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "platform/system_error.h"

void RaiseWriteFailure(int error) {
  std::string text = platform::SystemErrorText(error);
  Host().ShowMessage(text, "Error", platform::MessageIcon::Error);
  throw WriteFailure(error, text);
}

void ItemOutput::Put(ByteSpan bytes) {
  std::uint64_t count = std::min<std::uint64_t>(bytes.size(), Remaining());
  std::uint64_t position = Position();
  // Example: size 100, zeroFrom_ 60, position 50, 20 bytes given: real = min(20, 10) = 10 written,
  // the other 10 skipped as zeros.
  std::uint64_t real = position < zeroFrom_ ? std::min<std::uint64_t>(count, zeroFrom_ - position) : 0;
  if (real > 0) {
    if (int error = file_.Write(bytes.data(), static_cast<std::size_t>(real)); error != 0) RaiseWriteFailure(error);
  }
  PutZeros(count - real);
}

void ItemOutput::PutZeros(std::uint64_t count) {
  count = std::min(count, Remaining());
  if (count == 0) return;
  if (int error = file_.Skip(count); error != 0) RaiseWriteFailure(error);
}

void CopySectors(ItemOutput& out, std::uint64_t firstSector, std::uint64_t byteCount) {
  std::uint32_t sectorBytes = engine.volumeInfo.bytesPerSector;
  if (sectorBytes == 0) return;
  byteCount = std::min(byteCount, out.Remaining());
  // kCopyStep rounded down to whole sectors, at least one sector: 512-byte sectors give 1 MiB,
  // 3000-byte sectors 349 * 3000.
  std::uint32_t step = std::max(kCopyStep / sectorBytes, 1u) * sectorBytes;
  // One buffer for the whole save (saves run one at a time, on one thread):
  // a fresh mebibyte per file would cost its page faults again every time.
  static std::vector<std::uint8_t> buffer;
  if (buffer.size() < step) buffer.resize(step);
  std::uint64_t sector = firstSector;
  while (byteCount > 0 && !out.Full()) {
    auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(byteCount, step));
    ReadSectors(buffer.data(), count, sector);
    out.Put(ByteSpan(buffer.data(), count));
    byteCount -= count;
    sector += step / sectorBytes;
  }
}

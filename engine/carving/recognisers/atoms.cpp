// QuickTime and ISO base media files: a chain of size-prefixed atoms with
// lowercase four-letter types. The chain ends at a zero size, a type that is
// not lowercase letters, or an atom reaching past the end of the source.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"

namespace {

bool IsAtomType(ByteSpan type) {
  for (std::uint8_t c : type) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace

int RecogniseAtoms(std::uint64_t firstSector, FILESIGNATURE& record) {
  CarvedContent content(firstSector);
  std::uint64_t offset = 0;
  while (Running()) {
    ByteSpan atom = content.Bytes(offset, 8);
    if (atom.empty() || !IsAtomType(atom.subspan(4, 4))) break;
    std::uint32_t size = Be32At(atom, 0);
    if (size == 0 || !content.Contains(offset, size)) break;
    offset += size;
  }
  SetMeasuredSize(record, offset, false);
  return 1;
}

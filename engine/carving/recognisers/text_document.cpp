#include "engine/carving/recognisers/text_document.h"

bool IsText(ByteSpan bytes) {
  for (std::uint8_t c : bytes) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

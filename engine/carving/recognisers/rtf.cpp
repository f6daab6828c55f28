// Rich Text Format: the outermost group, from its "{" to the "}" that brings
// the brace depth back to 0 (escaped braces and backslashes not counted),
// plus the line end writers put behind it. Bytes that are no text end the
// walk unmeasured.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/text_document.h"

RecogniserResult RecogniseRtf(CarvedContent& content) {
  std::uint64_t depth = 0;
  bool escaped = false;
  for (std::uint64_t at = 0; at < kLongestTextDocument && content.Running();) {
    ByteSpan text = content.Window(at);
    if (text.empty()) return Rejected();
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::uint8_t c = text[i];
      if (!IsText(text.subspan(i, 1))) return Rejected();
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        std::uint64_t end = at + i + 1;
        if (content.Byte(end).value_or(0) == '\r') ++end;
        if (content.Byte(end).value_or(0) == '\n') ++end;
        return Accepted(end);
      }
    }
    at += text.size();
  }
  return Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"{\\rtf1"sv, 0, "rtf", "Documents"}};
}  // namespace

extern const FormatDescriptor kRtfFormat{1002, 65536, kPatterns, RecogniseRtf};

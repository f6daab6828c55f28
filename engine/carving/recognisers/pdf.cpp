// PDF: from "%PDF-" to the last end-of-file marker of the last incremental
// update. After each "%%EOF" (and its line end) the file goes on only when
// what follows starts an update (an object number, "xref" or a comment) and
// is no new file's "%PDF-", and no marker is taken from behind another
// document's header; the walk is bounded.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/text_document.h"

namespace {

constexpr std::uint64_t kLongestDocument = 4ULL << 30;

bool StartsAnUpdate(CarvedContent& content, std::uint64_t offset) {
  std::optional<std::uint8_t> first = content.Byte(offset);
  if (!first) return false;
  if (*first >= '1' && *first <= '9') return true;
  if (content.Equals(offset, "xref", 4)) return true;
  return *first == '%' && !content.Equals(offset, "%PDF-", 5) && !content.Equals(offset, "%%EOF", 5);
}

}  // namespace

RecogniserResult RecognisePdf(CarvedContent& content) {
  std::optional<std::uint8_t> major = content.Byte(5);
  if (!major || *major < '1' || *major > '2' || content.Byte(6).value_or(0) != '.') return Rejected();
  const std::uint64_t end = EndOfLastEofMarker(content, 8, kLongestDocument, "%PDF-", StartsAnUpdate);
  if (end == 0) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"%PDF-"sv, 0, "pdf", "Documents"}};
}  // namespace

extern const FormatDescriptor kPdfFormat{1001, 1048576, kPatterns, RecognisePdf};

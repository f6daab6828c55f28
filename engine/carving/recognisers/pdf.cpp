// PDF: from "%PDF-" to the last end-of-file marker of the last incremental
// update. After each "%%EOF" (and its line end) the file goes on only when
// what follows starts an update (an object number, "xref" or a comment) and
// is no new file's "%PDF-", and no marker is taken from behind another
// document's header; the walk is bounded.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

namespace {

constexpr std::uint64_t kLongestDocument = 4ULL << 30;
constexpr std::string_view kEndMarker = "%%EOF";

// Offset just past the marker at offset and its line end (CR, LF or CR LF).
std::uint64_t PastLineEnd(CarvedContent& content, std::uint64_t offset) {
  std::uint64_t at = offset + kEndMarker.size();
  if (content.Byte(at).value_or(0) == '\r') ++at;
  if (content.Byte(at).value_or(0) == '\n') ++at;
  return at;
}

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
  std::uint64_t end = 0;
  std::uint64_t from = 8;
  while (content.Running()) {
    std::optional<std::uint64_t> marker = content.Find(from, kLongestDocument, kEndMarker);
    if (!marker || content.Find(from, *marker, "%PDF-")) break;  // never into the next document
    end = PastLineEnd(content, *marker);
    if (!StartsAnUpdate(content, end)) break;
    from = end;
  }
  if (end == 0 || !content.Running()) return Rejected();
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"%PDF-"sv, 0, "pdf", "Documents"}};
}  // namespace

extern const FormatDescriptor kPdfFormat{1001, 1048576, kPatterns, RecognisePdf};

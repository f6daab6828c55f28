// PostScript and EPS: from "%!PS-Adobe-" to the last "%%EOF" (documents embed
// others, each with its own marker) and its line end: after a marker the file
// goes on only while text that starts no new document follows. EPS files with
// the binary preview header are measured by the header's section table.
#include <algorithm>

#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/text_document.h"

namespace {

bool GoesOn(CarvedContent& content, std::uint64_t at) {
  ByteSpan next = content.Bytes(at, 1);
  if (next.empty() || !IsText(next)) return false;
  return !content.Equals(at, "%!PS", 4) && !content.Equals(at, "%PDF", 4);
}

}  // namespace

RecogniserResult RecognisePostScript(CarvedContent& content) {
  std::string extension = content.Equals(15, "EPSF", 4) ? "eps" : "";
  const std::uint64_t end = EndOfLastEofMarker(content, 11, kLongestTextDocument, "%!PS-Adobe-", GoesOn);
  if (end == 0) return Rejected();
  return Named(Accepted(end), extension);
}

// The binary header: offsets and lengths of the PostScript, WMF and TIFF parts.
RecogniserResult RecogniseEpsPreview(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, 30);
  if (header.empty() || Le32(header, 4) < 30 || Le32(header, 8) == 0) return Rejected();
  std::uint64_t end = 0;
  for (std::size_t part = 4; part < 28; part += 8) {
    std::uint64_t offset = Le32(header, part);
    std::uint64_t length = Le32(header, part + 4);
    if (length != 0) end = std::max(end, offset + length);
  }
  return Accepted(end);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"%!PS-Adobe-"sv, 0, "ps", "Documents"}};
constexpr SignaturePattern kPreviewPatterns[] = {{"\xC5\xD0\xD3\xC6"sv, 0, "eps", "Documents"}};
}  // namespace

extern const FormatDescriptor kPostScriptFormat{1003, 1048576, kPatterns, RecognisePostScript};
extern const FormatDescriptor kEpsPreviewFormat{1006, 1048576, kPreviewPatterns, RecogniseEpsPreview};

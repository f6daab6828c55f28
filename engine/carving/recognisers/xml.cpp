// XML documents and SVG images: the markup is walked tag by tag (declarations,
// comments, CDATA and the document type passed over whole) until the root
// element closes; the line end behind it belongs to the file. Anything that
// is not text, or a document longer than the bound, is no document.
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"
#include "engine/carving/recognisers/text_document.h"

namespace {

struct XMLWALK {
  std::uint64_t at = 0;
  std::uint64_t depth = 0;
  bool rootSeen = false;
  bool svg = false;
};

// True when the bytes in [from, to) are text.
bool TextBetween(CarvedContent& content, std::uint64_t from, std::uint64_t to) {
  while (from < to) {
    ByteSpan window = content.Window(from);
    if (window.empty()) return false;
    std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), to - from));
    if (!IsText(window.subspan(0, span))) return false;
    from += span;
  }
  return true;
}

// Offset past the end text of the construct at walk.at; 0 when it never ends.
std::uint64_t PastText(CarvedContent& content, std::uint64_t from, std::string_view end) {
  std::optional<std::uint64_t> found = content.Find(from, kLongestTextDocument, end);
  if (!found || !TextBetween(content, from, *found)) return 0;
  return *found + end.size();
}

// Steps over the markup at walk.at (a '<'); false when the document is broken.
bool StepMarkup(CarvedContent& content, XMLWALK& walk) {
  std::uint64_t at = walk.at;
  std::uint64_t next = 0;
  if (content.Equals(at, "<?", 2)) {
    next = PastText(content, at, "?>");
  } else if (content.Equals(at, "<!--", 4)) {
    next = PastText(content, at, "-->");
  } else if (content.Equals(at, "<![CDATA[", 9)) {
    next = PastText(content, at, "]]>");
  } else {
    next = PastText(content, at, ">");
    if (next == 0) return false;
    bool closing = content.Equals(at, "</", 2);
    bool empty = content.Byte(next - 2).value_or(0) == '/';
    bool declaration = content.Equals(at, "<!", 2);
    if (!walk.rootSeen && !closing && !declaration) {
      walk.rootSeen = true;
      walk.svg = content.Equals(at, "<svg", 4);
    }
    if (closing) {
      if (walk.depth == 0) return false;
      --walk.depth;
    } else if (!empty && !declaration) {
      ++walk.depth;
    }
  }
  walk.at = next;
  return next != 0;
}

}  // namespace

RecogniserResult RecogniseXml(CarvedContent& content) {
  XMLWALK walk;
  while (content.Running() && walk.at < kLongestTextDocument) {
    std::optional<std::uint64_t> tag = content.Find(walk.at, kLongestTextDocument, "<");
    if (!tag || !TextBetween(content, walk.at, *tag)) return Rejected();
    walk.at = *tag;
    if (!StepMarkup(content, walk)) return Rejected();
    if (walk.rootSeen && walk.depth == 0) {
      std::uint64_t end = walk.at;
      if (content.Byte(end).value_or(0) == '\r') ++end;
      if (content.Byte(end).value_or(0) == '\n') ++end;
      return Named(Accepted(end), walk.svg ? "svg" : "");
    }
  }
  return Rejected();
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"<?xml "sv, 0, "xml", "Documents"}, {"<svg "sv, 0, "svg", "Graphics"}};
}  // namespace

extern const FormatDescriptor kXmlFormat{1004, 65536, kPatterns, RecogniseXml};

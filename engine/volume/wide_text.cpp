/*
 * Converts between UTF-16 and UTF-8 through two shared loops that differ only in the callback for
 * input they cannot convert. The text functions emit U+FFFD there; the path functions map each
 * undecodable byte to U+DC00 plus the byte and back, so a path's bytes come back unchanged.
 */
#include "engine/volume/wide_text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes c in 1 to 4 bytes chosen by its range; U+00E9 is below 0x800, so it becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Above U+FFFF, subtracts 0x10000 and splits the remaining 20 bits over two surrogates: U+1F600
// leaves 0xF600, giving 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes text as UTF-8; an unpaired surrogate goes to onLone.
template <typename OnLone>
std::string EncodeUtf8(std::u16string_view text, OnLone onLone) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate; otherwise the
    // high one goes to onLone by itself.
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      onLone(out, c);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Decodes UTF-8; each byte that starts no valid sequence goes to onInvalid.
template <typename OnInvalid>
std::u16string DecodeUtf8(std::string_view text, OnInvalid onInvalid) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the count of continuation bytes; a stray continuation byte or
    // 0xF8 and above gives -1.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms would give a second spelling of the same path.
    const char32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : extra == 3 ? 0x10000 : 0;
    // Surrogate code points and values above U+10FFFF are rejected as well, so valid input never
    // decodes to a surrogate and the escapes of PathToName stay unambiguous.
    if (!valid || c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      // Only the lead byte is consumed: for E2 28 A1, E2 fails, 0x28 decodes as '(', then A1 fails
      // on its own.
      onInvalid(out, lead);
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

constexpr char16_t kEscapedByte = 0xDC00;

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  return EncodeUtf8(text, [](std::string& out, char16_t) { AppendUtf8(out, kReplacement); });
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return DecodeUtf8(text, [](std::u16string& out, unsigned char) { out.push_back(static_cast<char16_t>(kReplacement)); });
}

std::u16string PathToName(std::string_view path) {
  // Bytes below 0x80 always decode, so escapes fall in U+DC80..U+DCFF; 0xFF becomes U+DCFF.
  return DecodeUtf8(path, [](std::u16string& out, unsigned char byte) {
    out.push_back(static_cast<char16_t>(kEscapedByte + byte));
  });
}

std::string NameToPath(std::u16string_view name) {
  return EncodeUtf8(name, [](std::string& out, char16_t c) {
    // Only the range PathToName produces turns back into a byte; other lone surrogates become
    // U+FFFD.
    if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) {
      out.push_back(static_cast<char>(c - kEscapedByte));
    } else {
      AppendUtf8(out, kReplacement);
    }
  });
}

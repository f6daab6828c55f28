#include "cli/glob_match.h"

#include <cstdint>
#include <vector>

namespace {

// One code point taken from the front of text; a stray byte stands for itself.
char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (static_cast<std::size_t>(length) > text.size()) {
    text.remove_prefix(1);
    return lead;
  }
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) value = value << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  text.remove_prefix(static_cast<std::size_t>(length));
  return value;
}

std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> points;
  while (!text.empty()) points.push_back(TakeCodePoint(text));
  return points;
}

// Matches the set starting after "[" at glob[at] against c; sets end to the
// index after "]". A "[" without its "]" is an ordinary character.
bool MatchesSet(const std::vector<char32_t>& glob, std::size_t at, char32_t c, std::size_t& end) {
  std::size_t i = at;
  const bool negated = i < glob.size() && (glob[i] == U'!' || glob[i] == U'^');
  if (negated) ++i;
  bool found = false;
  bool first = true;
  while (i < glob.size() && (glob[i] != U']' || first)) {
    first = false;
    char32_t low = glob[i];
    if (low == U'\\' && i + 1 < glob.size()) low = glob[++i];
    char32_t high = low;
    if (i + 2 < glob.size() && glob[i + 1] == U'-' && glob[i + 2] != U']') {
      high = glob[i + 2];
      i += 2;
    }
    if (low <= c && c <= high) found = true;
    ++i;
  }
  if (i >= glob.size()) {
    end = std::string_view::npos;
    return false;
  }
  end = i + 1;
  return found != negated;
}

}  // namespace

bool GlobMatches(std::string_view globText, std::string_view textBytes) {
  const std::vector<char32_t> glob = CodePoints(globText);
  const std::vector<char32_t> text = CodePoints(textBytes);
  std::size_t g = 0, t = 0;
  // Where the last "*" was and the text position it is tried to swallow up to.
  std::size_t starGlob = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (g < glob.size()) {
      const char32_t p = glob[g];
      if (p == U'*') {
        starGlob = ++g;
        starText = t;
        continue;
      }
      if (p == U'[') {
        std::size_t end = 0;
        const bool inSet = MatchesSet(glob, g + 1, text[t], end);
        if (end != std::string_view::npos) {
          if (inSet) {
            g = end;
            ++t;
            continue;
          }
        } else if (text[t] == U'[') {
          ++g;
          ++t;
          continue;
        }
      } else if (p == U'?') {
        ++g;
        ++t;
        continue;
      } else {
        const char32_t literal = p == U'\\' && g + 1 < glob.size() ? glob[g + 1] : p;
        if (literal == text[t]) {
          g += p == U'\\' && g + 1 < glob.size() ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    if (starGlob == std::string_view::npos) return false;
    g = starGlob;  // let the last "*" take one more character and try again
    t = ++starText;
  }
  while (g < glob.size() && glob[g] == U'*') ++g;
  return g == glob.size();
}

/*
 * Turns names read from disk into names to create, and MS-DOS dates into Unix seconds. SafeName
 * makes the first name tried; PortableName and ClashName give the fallbacks when that fails or
 * clashes, and ShortenName cuts any of them to a byte limit.
 */
#include "engine/scan/save_names.h"

#include <chrono>

#include "engine/volume/wide_text.h"
#include "platform/file_names.h"

std::string SafeName(std::u16string_view name) {
  std::string utf8 = Utf16ToUtf8(name);
  for (char& c : utf8) {
    if (c == '/' || c == '\0') c = '_';
  }
  // Checked after the replacement so an empty name, which has nothing to replace, still becomes
  // "_".
  if (utf8.empty()) return "_";
  if (utf8 == "." || utf8 == "..") return "_" + utf8;
  return platform::SystemSafeName(std::move(utf8));
}

std::string PortableName(const std::string& name) {
  std::string portable = name;
  for (char& c : portable) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  return portable;
}

std::string ClashName(std::uint32_t n, const std::string& name) { return "#" + std::to_string(n) + name; }

namespace {

// The longest prefix of text within maxBytes that ends on a character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string ShortenName(const std::string& name, std::size_t maxBytes) {
  if (name.size() <= maxBytes) return name;
  constexpr std::size_t kLongestKeptExtension = 16;
  // An extension is kept only when its dot is not the first character, it is at most 16 bytes, and
  // it is shorter than maxBytes so at least one byte remains for the base; "report-final.docx" cut
  // to 10 gives "repor.docx".
  std::size_t dot = name.rfind('.');
  std::string_view extension;
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestKeptExtension &&
      name.size() - dot < maxBytes) {
    extension = std::string_view(name).substr(dot);
  }
  std::string_view base = std::string_view(name).substr(0, name.size() - extension.size());
  std::string shortened(CutUtf8(base, maxBytes - extension.size()));
  shortened += extension;
  // The cut can leave nothing or a bare dot name, neither of which may be created.
  if (shortened.empty() || shortened == "." || shortened == "..") return "_";
  return shortened;
}

std::optional<std::int64_t> DosDateToUnixTime(std::uint16_t dosDate) {
  if (dosDate == 0) return std::nullopt;
  using namespace std::chrono;
  // Bits 9 to 15 hold years since 1980, bits 5 to 8 the month, bits 0 to 4 the day; 0x5021 is
  // 2020-01-01.
  year_month_day date{year{1980 + (dosDate >> 9)}, month{static_cast<unsigned>((dosDate >> 5) & 0x0F)},
                      day{static_cast<unsigned>(dosDate & 0x1F)}};
  if (!date.ok()) return std::nullopt;
  // Whole days since 1970 times 86400 give the seconds at midnight UTC.
  return sys_days{date}.time_since_epoch().count() * std::int64_t{86400};
}

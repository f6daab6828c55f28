/*
 * Makes a single name usable on Windows: forbidden characters and any trailing run of dots or
 * spaces become '_', and a name the system would take for a device gets a leading '_'.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/file_names.h"

namespace platform {
namespace {

bool Forbidden(char c) {
  constexpr std::string_view kForbidden = "<>:\"/\\|?*";
  // Control characters below 0x20 are forbidden as well as the listed ones. Bytes of 0x80 and
  // above, used by UTF-8, are kept.
  return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The system takes "CON", "con.txt" and "Con .tar.gz" alike for the device.
bool NamesDevice(std::string_view name) {
  // Only the part before the first dot counts, so "con.tar.gz" tests "con".
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  if (std::any_of(kDevices.begin(), kDevices.end(), [base](std::string_view device) { return SameNoCase(base, device); })) {
    return true;
  }
  const bool numbered = base.size() == 4 && (SameNoCase(base.substr(0, 3), "COM") || SameNoCase(base.substr(0, 3), "LPT"));
  // Only COM1 to COM9 and LPT1 to LPT9 qualify; "COM0" and "COM10" are ordinary names.
  return numbered && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string SystemSafeName(std::string name) {
  for (char& c : name) {
    if (Forbidden(c)) c = '_';
  }
  // Every trailing dot or space is replaced, not only the last one: "report. " becomes "report__".
  for (auto end = name.rbegin(); end != name.rend() && (*end == '.' || *end == ' '); ++end) *end = '_';
  // Runs after the replacements, so it tests the name as it will be written: "con.txt" becomes
  // "_con.txt".
  if (NamesDevice(name)) name.insert(0, "_");
  return name;
}

}  // namespace platform

// Reading sysfs attributes, the udev database and the mount table.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <charconv>
#include <fstream>

#include "platform/drive_discovery/linux_block_info.h"

namespace platform::linux_block {
namespace {

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// The kernel writes blanks, tabs, newlines and backslashes in mount-table
// fields as three-digit octal escapes ("\040").
std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool octal = true;
      int value = 0;
      for (std::size_t k = 1; k <= 3; ++k) {
        char digit = field[i + k];
        octal = octal && digit >= '0' && digit <= '7';
        value = value * 8 + (digit - '0');
      }
      if (octal && value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// Whether two paths name the same device or file: the same text, the same
// block device number, or the same inode.
bool SameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // Pseudo file systems name their source "proc", "tmpfs" and so on: no path.
  if (a.empty() || b.empty() || a[0] != '/' || b[0] != '/') return false;
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  if (S_ISBLK(first.st_mode) && S_ISBLK(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::string ReadAttribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  return Trim(line);
}

std::uint64_t ReadNumber(const std::filesystem::path& file) {
  std::string text = ReadAttribute(file);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::map<std::string, std::string> ReadUdevProperties(const std::string& udevDataRoot, const std::string& devNumber) {
  std::map<std::string, std::string> properties;
  if (devNumber.empty()) return properties;
  std::ifstream in(std::filesystem::path(udevDataRoot) / ("b" + devNumber));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("E:", 0) != 0) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
  }
  return properties;
}

std::vector<MountEntry> ReadMountTable(const std::string& mountTable) {
  std::vector<MountEntry> entries;
  std::ifstream in(mountTable);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size() && fields.size() < 3) {
      std::size_t end = line.find_first_of(" \t", at);
      if (end == std::string::npos) end = line.size();
      if (end > at) fields.push_back(DecodeMountField(line.substr(at, end - at)));
      at = end + 1;
    }
    if (fields.size() == 3) entries.push_back({fields[0], fields[1], fields[2]});
  }
  return entries;
}

std::optional<MountEntry> FindMount(const std::vector<MountEntry>& mounts, const std::string& devicePath) {
  for (const MountEntry& mount : mounts) {
    if (SameDevice(mount.source, devicePath)) return mount;
  }
  return std::nullopt;
}

std::optional<SpaceFacts> SpaceOf(const std::string& mountPoint) {
  struct statvfs facts {};
  if (::statvfs(mountPoint.c_str(), &facts) != 0) return std::nullopt;
  std::uint64_t unit = facts.f_frsize != 0 ? facts.f_frsize : facts.f_bsize;
  // What a person can still write there, as df shows it: the blocks kept back
  // for root are not free to them.
  return SpaceFacts{static_cast<std::uint64_t>(facts.f_bavail) * unit, unit};
}

}  // namespace platform::linux_block

// Turns the readable signature table (resources/signatures.tsv) into the
// binary `Signature` catalogue: one 848-byte FILESIGNATURE per line, `next`
// non-zero on every record but the last. It refuses a table that would make
// a catalogue the search cannot use well: patterns outside one 512-byte
// sector, texts too long for their fields, two lines with the same pattern
// at the same offset, or lines that disagree with the registered format
// descriptors (a type without a recogniser that measures it is not shipped).
//
// usage: make_signature_catalogue TABLE.tsv OUTPUT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/volume/file_signature.h"
#include "tools/catalogue_check.h"

namespace {

// Offset plus pattern length may not pass this, so every pattern lies within the first 512-byte
// sector.
constexpr std::size_t kSmallestSector = 512;

// Thrown for any bad input; ReadTable prefixes the line number, and main prints it and removes the
// output.
struct TableError {
  std::string text;
};

// Empty fields between tabs are kept, but a trailing empty field after the last tab yields none,
// so such a line fails the field count.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

// Decimal only; used != size refuses trailing text such as '12x', and most is an inclusive upper
// bound.
unsigned long Number(const std::string& text, unsigned long most, const char* what) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, 10);
  } catch (const std::exception&) {
    throw TableError{std::string(what) + " is not a number: '" + text + "'"};
  }
  if (used != text.size() || value > most) throw TableError{std::string(what) + " out of range: '" + text + "'"};
  return value;
}

// Whitespace-separated pairs, e.g. '4D 5a' gives 0x4D 0x5A; the 255-byte cap keeps the length
// within the one-byte patternLength.
std::vector<std::uint8_t> PatternBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::stringstream stream(text);
  std::string pair;
  while (stream >> pair) {
    if (pair.size() != 2 || pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      throw TableError{"pattern byte is not two hex digits: '" + pair + "'"};
    }
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  }
  if (bytes.empty() || bytes.size() > 255) throw TableError{"pattern must hold 1 to 255 bytes"};
  return bytes;
}

// The record starts zeroed and text must be shorter than capacity, so the byte after it stays zero
// and ends the string.
void CopyText(char* field, std::size_t capacity, const std::string& text, const char* what) {
  if (text.empty() || text.size() >= capacity) {
    throw TableError{std::string(what) + " must hold 1 to " + std::to_string(capacity - 1) + " characters"};
  }
  std::memcpy(field, text.data(), text.size());
}

// Field order: name, extension, category, type number, pattern, offset, default size, preselected
// (0 or 1).
FILESIGNATURE RecordFromLine(const std::string& line) {
  std::vector<std::string> f = SplitTabs(line);
  if (f.size() != 8) throw TableError{"expected 8 tab-separated fields, found " + std::to_string(f.size())};
  FILESIGNATURE record{};
  CopyText(record.typeName, sizeof record.typeName, f[0], "name");
  CopyText(record.extension, sizeof record.extension, f[1], "extension");
  CopyText(record.category, sizeof record.category, f[2], "category");
  record.typeNumber = static_cast<std::uint32_t>(Number(f[3], 0xFFFFFFFFUL, "type number"));
  std::vector<std::uint8_t> pattern = PatternBytes(f[4]);
  record.patternLength = static_cast<std::uint8_t>(pattern.size());
  std::memcpy(record.pattern, pattern.data(), pattern.size());
  record.patternOffset = static_cast<std::uint16_t>(Number(f[5], kSmallestSector, "offset"));
  // E.g. offset 510 with a 3-byte pattern reaches 513 and is refused.
  if (record.patternOffset + pattern.size() > kSmallestSector) throw TableError{"pattern reaches past one sector"};
  record.defaultSize = static_cast<std::uint32_t>(Number(f[6], 0xFFFFFFFFUL, "default size"));
  record.selected = static_cast<std::uint8_t>(Number(f[7], 1, "preselected"));
  return record;
}

std::vector<FILESIGNATURE> ReadTable(std::istream& table) {
  std::vector<FILESIGNATURE> records;
  std::vector<int> lines;
  std::set<std::pair<std::uint16_t, std::string>> patterns;
  std::string line;
  // Skipped blank and '#' lines still advance the count, so reported numbers match the file's own
  // lines.
  for (int number = 1; std::getline(table, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    try {
      FILESIGNATURE record = RecordFromLine(line);
      std::string key(reinterpret_cast<const char*>(record.pattern), record.patternLength);
      std::uint16_t offset = record.patternOffset;
      // The key is offset and raw bytes; the same bytes at another offset are allowed.
      if (!patterns.emplace(offset, key).second) throw TableError{"pattern and offset of an earlier line"};
      records.push_back(record);
      lines.push_back(number);
    } catch (const TableError& error) {
      throw TableError{"line " + std::to_string(number) + ": " + error.text};
    }
  }
  if (records.empty()) throw TableError{"the table holds no file types"};
  // lines runs parallel to records so format problems can name their table lines; all problems are
  // joined into one error.
  std::vector<std::string> problems = CheckAgainstFormats(records, lines);
  if (!problems.empty()) {
    std::string text = problems.front();
    for (std::size_t i = 1; i < problems.size(); ++i) text += "\n  " + problems[i];
    throw TableError{text};
  }
  return records;
}

}  // namespace

// Exit status 2 for wrong arguments, 1 for unreadable input or a refused table, 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TABLE.tsv OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  try {
    std::vector<FILESIGNATURE> records = ReadTable(table);
    // Records are written back to back, so next only marks whether another follows: 1, 1, …, 0.
    for (std::size_t i = 0; i < records.size(); ++i) records[i].next = i + 1 < records.size() ? 1 : 0;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(FILESIGNATURE)));
    if (!out) throw TableError{std::string("cannot write ") + argv[2]};
  } catch (const TableError& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.text.c_str());
    // A refused table leaves no output file, whether partly written or left from a previous run.
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

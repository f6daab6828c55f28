/*
 * Compares the signature table's records with the registered format descriptors in two passes:
 * each record must match a pattern of the format with its type number, agreeing in extension,
 * category and default size, and each pattern of each registered format must have a record of that
 * type, bytes and offset. Problems are gathered as texts instead of stopping at the first.
 */
#include "tools/catalogue_check.h"

#include <string_view>

#include "engine/carving/recognisers/format_descriptor.h"

namespace {

// Views the fixed pattern array as its first patternLength bytes, so zero bytes inside a pattern
// still compare.
std::string_view PatternOf(const FILESIGNATURE& record) {
  return {reinterpret_cast<const char*>(record.pattern), record.patternLength};
}

const SignaturePattern* FindPattern(const FormatDescriptor& format, const FILESIGNATURE& record) {
  for (const SignaturePattern& pattern : format.patterns) {
    if (pattern.bytes == PatternOf(record) && pattern.offset == record.patternOffset) return &pattern;
  }
  return nullptr;
}

// Checks stop at the first disagreement, so a line shows at most one problem; an empty text means
// the line passed.
std::string CheckLine(const FILESIGNATURE& record) {
  const FormatDescriptor* format = FindFormat(record.typeNumber);
  if (format == nullptr) return "type number " + std::to_string(record.typeNumber) + " has no format that measures it";
  const SignaturePattern* pattern = FindPattern(*format, record);
  if (pattern == nullptr) {
    return "the pattern and offset are none of format " + std::to_string(record.typeNumber) + "'s";
  }
  if (pattern->extension != record.extension) return "the extension should be '" + std::string(pattern->extension) + "'";
  if (pattern->category != record.category) return "the category should be '" + std::string(pattern->category) + "'";
  if (format->defaultSize != record.defaultSize) {
    return "the default size should be " + std::to_string(format->defaultSize);
  }
  return {};
}

// The reverse check: a pattern counts as listed only when the type number matches too.
bool InTable(const std::vector<FILESIGNATURE>& records, std::uint32_t typeNumber, const SignaturePattern& pattern) {
  for (const FILESIGNATURE& record : records) {
    if (record.typeNumber == typeNumber && PatternOf(record) == pattern.bytes &&
        record.patternOffset == pattern.offset) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> CheckAgainstFormats(const std::vector<FILESIGNATURE>& records, const std::vector<int>& lines) {
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string problem = CheckLine(records[i]);
    if (!problem.empty()) problems.push_back("line " + std::to_string(lines[i]) + ": " + problem);
  }
  for (const FormatDescriptor* format : RegisteredFormats()) {
    for (const SignaturePattern& pattern : format->patterns) {
      if (InTable(records, format->typeNumber, pattern)) continue;
      problems.push_back("no line for format " + std::to_string(format->typeNumber) + "'s pattern of extension '" +
                         std::string(pattern.extension) + "'");
    }
  }
  return problems;
}

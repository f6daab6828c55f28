/*
 * Turns map text into a RescueMap and back. ParseRescueMap walks the text line by line: each line
 * is first tried as a fingerprint comment, then split into tokens with its comment dropped. The
 * first line with tokens must be the status line, and each later one a block line that follows the
 * block before without a gap. The map is built only once the whole text has passed, and its size
 * is the end of the last block. FormatRescueMap puts the comments first, so the creator comment
 * that MapComments lists first opens the file.
 */
#include "engine/imaging/map_format.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The line without its comment, and split at blanks.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i == line.size() || line[i] == '#') break;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Any character that is not a digit gets 99, which is at least every base ParseNumber uses, so its
// digit check rejects it.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A C++ integer literal without sign or suffix.
std::optional<std::uint64_t> ParseNumber(std::string_view text, bool decimalOnly = false) {
  // A leading 0 means octal: "017" is 15, "0" alone stays decimal 0, and "09" fails because 9 is
  // not an octal digit. decimalOnly turns both prefixes off.
  unsigned base = 10;
  if (!decimalOnly && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!decimalOnly && text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    auto digit = static_cast<unsigned>(DigitValue(c));
    // Stops before value * base + digit could pass UINT64_MAX, so a number that is too long fails
    // instead of wrapping around.
    if (digit >= base || value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

std::optional<char> SingleChar(std::string_view token) {
  if (token.size() != 1) return std::nullopt;
  return token[0];
}

struct StatusLine {
  std::uint64_t position;
  RescuePhase phase;
  int pass;
};

std::optional<StatusLine> ParseStatusLine(const std::vector<std::string_view>& tokens) {
  // With two tokens the pass is left out and counts as 1. A pass of 0 or above a million is
  // refused, which also keeps the cast to int in range.
  if (tokens.size() != 2 && tokens.size() != 3) return std::nullopt;
  std::optional<std::uint64_t> position = ParseNumber(tokens[0]);
  std::optional<char> phaseChar = SingleChar(tokens[1]);
  std::optional<RescuePhase> phase = phaseChar ? RescuePhaseFromChar(*phaseChar) : std::nullopt;
  std::optional<std::uint64_t> pass = tokens.size() == 3 ? ParseNumber(tokens[2], true) : std::uint64_t{1};
  if (!position || !phase || !pass || *pass == 0 || *pass > 1000000) return std::nullopt;
  return StatusLine{*position, *phase, static_cast<int>(*pass)};
}

// A block line's fields as written, before they are checked against each other.
struct BlockLine {
  std::uint64_t offset;
  std::uint64_t length;
  BlockStatus status;
};

std::optional<BlockLine> ParseBlockLine(const std::vector<std::string_view>& tokens) {
  if (tokens.size() != 3) return std::nullopt;
  std::optional<std::uint64_t> offset = ParseNumber(tokens[0]);
  std::optional<std::uint64_t> length = ParseNumber(tokens[1]);
  std::optional<char> statusChar = SingleChar(tokens[2]);
  std::optional<BlockStatus> status = statusChar ? BlockStatusFromChar(*statusChar) : std::nullopt;
  if (!offset || !length || !status) return std::nullopt;
  return BlockLine{*offset, *length, *status};
}

constexpr std::string_view kFingerprintLabel = "Source fingerprint:";

// The fingerprint a "# Source fingerprint: OFFSET LENGTH HASH" comment holds.
std::optional<SOURCEFINGERPRINT> ParseFingerprintComment(std::string_view line) {
  const std::string prefix = "# " + std::string(kFingerprintLabel);
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::vector<std::string_view> tokens = Tokens(line.substr(prefix.size()));
  // The hash must be exactly 16 digits. Prefixing 0x makes ParseNumber read it as hexadecimal,
  // never as octal or decimal.
  if (tokens.size() != 3 || tokens[2].size() != 16) return std::nullopt;
  std::optional<std::uint64_t> offset = ParseNumber(tokens[0]);
  std::optional<std::uint64_t> length = ParseNumber(tokens[1]);
  std::optional<std::uint64_t> hash = ParseNumber("0x" + std::string(tokens[2]));
  // A zero length, or an end that would pass UINT64_MAX, leaves the line an ordinary comment.
  if (!offset || !length || !hash || *length == 0 || *length > UINT64_MAX - *offset) return std::nullopt;
  return SOURCEFINGERPRINT{{*offset, *length}, *hash};
}

std::string LineError(std::size_t number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

MAPPARSE ParseRescueMap(std::string_view text) {
  MAPPARSE result;
  std::optional<StatusLine> status;
  std::vector<MAPBLOCK> blocks;
  std::uint64_t end = 0;
  std::size_t number = 0;
  std::optional<SOURCEFINGERPRINT> fingerprint;
  while (!text.empty()) {
    std::size_t cut = text.find('\n');
    std::string_view line = text.substr(0, cut);
    // A last line without a newline is still read. Because the text is consumed from the front,
    // number counts lines from 1.
    text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
    ++number;
    // Each line is tried before its comment is stripped. When several lines hold a fingerprint,
    // the last one wins.
    if (std::optional<SOURCEFINGERPRINT> found = ParseFingerprintComment(line)) fingerprint = found;
    std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) continue;
    if (!status) {
      status = ParseStatusLine(tokens);
      if (!status) return {std::nullopt, LineError(number, "expected position, phase and pass")};
      continue;
    }
    std::optional<BlockLine> block = ParseBlockLine(tokens);
    if (!block) return {std::nullopt, LineError(number, "expected offset, length and status")};
    // end starts at 0 and moves to where each accepted block stops. For example, 0x0 0x1000
    // followed by 0x1000 0x200 gives end 0x1200.
    if (block->offset != end)
      return {std::nullopt, LineError(number, "block does not start where the one before ends")};
    if (block->length == 0 || block->length > UINT64_MAX - block->offset) {
      return {std::nullopt, LineError(number, "bad block length")};
    }
    blocks.push_back({{block->offset, block->length}, block->status});
    end = block->offset + block->length;
  }
  // With no blocks at all, end stays 0, so the only valid text is a status line at position 0,
  // which gives an empty map.
  if (!status) return {std::nullopt, "no status line"};
  if (status->position > end) return {std::nullopt, "position lies beyond the last block"};
  RescueMap map(end);
  // Marking joins neighbours of equal status, so the map may hold fewer blocks than the text
  // listed.
  for (const MAPBLOCK& block : blocks) map.Mark(block.extent, block.status);
  map.position = status->position;
  map.phase = status->phase;
  map.pass = status->pass;
  // A fingerprint of bytes the source does not hold is no fingerprint of it.
  if (fingerprint && fingerprint->extent.End() <= end) map.fingerprint = fingerprint;
  result.map = std::move(map);
  return result;
}

std::string FormatRescueMap(const RescueMap& map, const std::vector<std::string>& comments) {
  std::string text;
  for (const std::string& comment : comments) text += "# " + comment + "\n";
  char line[96];
  text += "# current_pos  current_status  current_pass\n";
  // The phase and each status are written as their enum value cast to char, the same characters
  // that RescuePhaseFromChar and BlockStatusFromChar match.
  std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %d\n", map.position,
                static_cast<char>(map.phase), map.pass);
  text += line;
  text += "#      pos        size  status\n";
  for (const MAPBLOCK& block : map.Blocks()) {
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", block.extent.offset, block.extent.length,
                  static_cast<char>(block.status));
    text += line;
  }
  return text;
}

std::string DescribeFingerprint(const SOURCEFINGERPRINT& fingerprint) {
  char text[96];
  std::snprintf(text, sizeof text, " 0x%08" PRIX64 " 0x%08" PRIX64 " %016" PRIX64, fingerprint.extent.offset,
                fingerprint.extent.length, fingerprint.hash);
  return std::string(kFingerprintLabel) + text;
}

std::string DescribePhase(RescuePhase phase, int pass) {
  // Only the copying and retrying phases name their pass. A value outside the enum falls through
  // to the empty string.
  std::string passText = " Pass " + std::to_string(pass);
  switch (phase) {
    case RescuePhase::Copying:
      return "Copying non-tried blocks..." + passText;
    case RescuePhase::Trimming:
      return "Trimming failed blocks...";
    case RescuePhase::Scraping:
      return "Scraping failed blocks...";
    case RescuePhase::Retrying:
      return "Retrying bad sectors..." + passText;
    case RescuePhase::Finished:
      return "Finished";
  }
  return "";
}

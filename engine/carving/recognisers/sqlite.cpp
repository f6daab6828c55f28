// SQLite 3: page size × page count from the header, trusted only while the
// header's "version valid for" number equals its change counter (as SQLite
// itself requires before it believes the page count).
#include "engine/carving/recognisers/carved_content.h"
#include "engine/carving/recognisers/formats.h"

RecogniserResult RecogniseSqlite(CarvedContent& content) {
  ByteSpan header = content.Bytes(0, 100);
  if (header.empty()) return Rejected();
  std::uint64_t pageSize = Be16At(header, 16);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return Rejected();
  std::uint64_t pages = Be32At(header, 28);
  if (pages == 0 || Be32At(header, 24) != Be32At(header, 92)) return Rejected();
  return Accepted(pageSize * pages);
}

namespace {
using namespace std::string_view_literals;
constexpr SignaturePattern kPatterns[] = {{"SQLite format 3\0"sv, 0, "sqlite", "Documents"}};
}  // namespace

extern const FormatDescriptor kSqliteFormat{1005, 1048576, kPatterns, RecogniseSqlite};

/*
 * Turns a NODE into the text of each contents-list cell and sorts row pointers by the clicked
 * column. ContentsCellText dispatches on the column to the date, time and recoverability
 * formatters. SortContentsRows picks one key per column and hands it to std::stable_sort, mostly
 * through ByKey, so rows with equal keys keep their earlier order. The name order and each node's
 * intactness come from callbacks the caller supplies, and recoverability sorts through
 * RecoverabilityRank so folders land after the files.
 */
#include "frontend/contents_columns.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/scan/file_time.h"
#include "engine/volume/wide_text.h"

namespace {

template <class Key>
auto ByKey(Key key, bool ascending) {
  // Descending swaps the operands instead of negating the result, so the comparator stays a strict
  // weak ordering: equal keys still compare false both ways, which stable_sort needs to leave ties
  // in place.
  return [key, ascending](const NODE* a, const NODE* b) { return ascending ? key(*a) < key(*b) : key(*b) < key(*a); };
}

// Both calls fill the caller's tm instead of a shared static buffer. Success is 0 from localtime_s
// and a non-null pointer from localtime_r.
bool LocalTime(std::int64_t seconds, std::tm& local) {
  const std::time_t time = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  return localtime_s(&local, &time) == 0;
#else
  return localtime_r(&time, &local) != nullptr;
#endif
}

}  // namespace

bool ContentsColumnIsText(int column) { return column == COLUMN_NAME || column == COLUMN_RECOVERABILITY; }

// Bits 0-4 hold the day, bits 5-8 the month and bits 9-15 the years since 1980; for example 0x0021
// gives day 1, month 1 and offset 0.
std::string DosDateText(std::uint16_t date) {
  const int day = date & 0x1F;
  const int month = (date >> 5) & 0x0F;
  const int year = 1980 + (date >> 9);
  // A zero word, day 0, or a month of 0 or 13-15 yields empty text instead of a formatted value.
  if (date == 0 || day == 0 || month == 0 || month > 12) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%d", month, day, year);
  return text;
}

std::string ModifiedTimeText(std::int64_t modified) {
  // When UnixTimeOf gives no value, or the conversion to local time fails, the cell is left empty.
  const std::optional<UNIXTIME> time = UnixTimeOf(modified);
  std::tm local{};
  if (!time || !LocalTime(time->seconds, local)) return {};
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900.
  std::snprintf(text, sizeof text, "%02d-%02d-%d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

const char* RecoverabilityText(DataIntactness intactness) {
  switch (intactness) {
    case DATA_INTACT: return "Intact";
    case DATA_OVERWRITTEN: return "Overwritten";
    default: return "Not judged";
  }
}

int RecoverabilityRank(const NODE& node, DataIntactness intactness) {
  // Folders rank 3 whatever their intactness, so they sort after every file in ascending order.
  if (node.IsFolder()) return 3;
  switch (intactness) {
    case DATA_INTACT: return 0;
    case DATA_OVERWRITTEN: return 1;
    default: return 2;
  }
}

std::string ContentsCellText(const NODE& node, int column, DataIntactness intactness) {
  switch (column) {
    case COLUMN_NAME: return Utf16ToUtf8(node.name);
    case COLUMN_SIZE: return std::to_string(node.size);
    case COLUMN_MODIFIED: return ModifiedTimeText(node.modified);
    case COLUMN_CREATED: return DosDateText(node.creationDate);
    // Folders get an empty recoverability cell even though a rank is still computed for them when
    // sorting.
    case COLUMN_RECOVERABILITY: return node.IsFolder() ? std::string() : RecoverabilityText(intactness);
    default: return {};
  }
}

void SortContentsRows(std::vector<NODE*>& rows, int column, bool ascending,
                      const std::function<bool(const std::u16string&, const std::u16string&)>& nameLess,
                      const std::function<DataIntactness(const NODE&)>& intactness) {
  switch (column) {
    case COLUMN_NAME:
      // The name column alone bypasses ByKey because its order is a two-argument predicate, not a
      // key; descending swaps the arguments the same way.
      std::stable_sort(rows.begin(), rows.end(), [&](const NODE* a, const NODE* b) {
        return ascending ? nameLess(a->name, b->name) : nameLess(b->name, a->name);
      });
      break;
    case COLUMN_SIZE:
      std::stable_sort(rows.begin(), rows.end(), ByKey([](const NODE& n) { return n.size; }, ascending));
      break;
    case COLUMN_MODIFIED:
      std::stable_sort(rows.begin(), rows.end(), ByKey([](const NODE& n) { return n.modified; }, ascending));
      break;
    // An MS-DOS date holds year, month and day from the high bits down, so the
    // plain number orders by date.
    case COLUMN_CREATED:
      std::stable_sort(rows.begin(), rows.end(), ByKey([](const NODE& n) { return n.creationDate; }, ascending));
      break;
    default:
      // Covers COLUMN_RECOVERABILITY and any other column number; the intactness callback runs on
      // both nodes of every comparison.
      std::stable_sort(rows.begin(), rows.end(),
                       ByKey([&](const NODE& n) { return RecoverabilityRank(n, intactness(n)); }, ascending));
      break;
  }
}

#pragma once
// The contents list's columns as every desktop front end shows them: their
// titles, the texts of their cells, and the orders a click on a title sorts by.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scan/data_intact.h"
#include "engine/volume/node.h"

enum ContentsColumn : int {
  COLUMN_NAME = 0,
  COLUMN_SIZE = 1,
  COLUMN_MODIFIED = 2,  // the NODE's modification time
  COLUMN_CREATED = 3,
  COLUMN_RECOVERABILITY = 4,
  CONTENTS_COLUMN_COUNT = 5,
};

inline constexpr const char* kContentsColumnTitles[CONTENTS_COLUMN_COUNT] = {
    "File Name", "Size In Bytes", "Modification Date", "Creation Date", "Recoverability"};

// Names and recoverability to the left, numbers and dates to the right.
bool ContentsColumnIsText(int column);

// "%02d-%02d-%d" month-day-year of an MS-DOS date; empty for 0 or a date
// without a valid month and day.
std::string DosDateText(std::uint16_t date);
// A modification time (NODE::modified) in this machine's time zone,
// "MM-DD-YYYY hh:mm:ss"; empty when unknown.
std::string ModifiedTimeText(std::int64_t modified);
// "Intact", "Overwritten" or "Not judged".
const char* RecoverabilityText(DataIntactness intactness);
// The recoverability order: intact, overwritten, not judged, then folders.
int RecoverabilityRank(const NODE& node, DataIntactness intactness);
// The text of a cell; intactness matters to the recoverability column only.
std::string ContentsCellText(const NODE& node, int column, DataIntactness intactness);

// Sorts rows by column: names with nameLess (the front end's case-blind
// order), sizes as unsigned 64-bit numbers, dates as dates, recoverability by
// RecoverabilityRank of intactness(node). Equal keys keep their order.
void SortContentsRows(std::vector<NODE*>& rows, int column, bool ascending,
                      const std::function<bool(const std::u16string&, const std::u16string&)>& nameLess,
                      const std::function<DataIntactness(const NODE&)>& intactness);

#pragma once
// NTFS time stamps to the MS-DOS dates the item tree keeps.
#include <cstdint>

// The MS-DOS date (bits 15-9 year - 1980, 8-5 month, 4-0 day) of a FILETIME
// (100-nanosecond steps since 1601-01-01), taken as it stands with no time-zone
// conversion. 0 (unknown) for a time before 1980 or after 2107, which the
// format cannot hold.
std::uint16_t DosDateFromFileTime(std::uint64_t fileTime);

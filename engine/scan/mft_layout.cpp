#include "engine/volume/sector_source.h"

// The NTFS scan is not built yet: no NTFS source can be opened.
int LoadMftLayout() { return 0; }

#pragma once
// Whether a deleted file's data still lies untouched where the extraction
// would read it, judged cheaply from the volume's own allocation records: the
// FAT entries of its clusters on FAT volumes, the cluster bitmap ($Bitmap) on
// NTFS. A cluster that another file took and gave back looks free again, so
// "intact" means "as far as the allocation records can tell".
#include "engine/volume/node.h"

enum DataIntactness : int {
  DATA_NOT_JUDGED = 0,   // live, a folder, carved, empty, no source, unreadable or damaged records
  DATA_INTACT = 1,       // every cluster the extraction would read is free
  DATA_OVERWRITTEN = 2,  // some of them (or the NTFS record itself) belong to another file now
};

// Judges one item of the file-system scan of the open source. Reads through
// ReadSectorsQuietly (no error box: a sector that cannot be read leaves the
// file unjudged) and keeps the FAT sectors and bitmap clusters it read, so
// judging many files costs few reads; after one read failure it judges
// nothing more until the source changes. It reads the source and the volume
// record without locks: call it only while no operation runs.
DataIntactness JudgeDataIntact(const NODE& node);

// Drops what JudgeDataIntact keeps. Call it when the item tree is replaced;
// a change of source or volume record is noticed on its own.
void ForgetDataIntactCache();

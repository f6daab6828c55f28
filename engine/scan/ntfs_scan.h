#pragma once
// Rebuilding the folders and files of an NTFS volume from its master file table.

// Reads every record of the master file table and hangs each valid base
// record into the item tree through the id index. Returns the run flag.
int ScanNtfs();

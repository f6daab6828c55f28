#pragma once
// The operations the desktop application and the command line run on the
// session: each builds its operation from the session, runs the engine on
// the session's volume and tree, and tells the host once what it could not read.

// Builds a new item tree for the session's volume (the file-system scan, the
// signature search when asked for or when no file system was recognised),
// replacing the session's tree. Uses up the session's signature list. Returns
// the run flag: 1 when the scan ran to its end, 0 when it was stopped.
int ScanVolume(int scanFlag);

// Saves the session tree's checked items into a new save folder in the
// session's destination; session.saveReport tells what it did. Returns 1 when
// everything checked was saved, 0 when stopped or something could not be saved.
int SaveRecoveredItems();

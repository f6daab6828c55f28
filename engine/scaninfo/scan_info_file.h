#pragma once
// Saving the recovered-item tree with its source's name and volume record to a
// scan-information file (.qvs), and loading it again.
#include <functional>
#include <string>

// Writes the session's source name, volume record and tree to path. The file
// is written beside path first and put in its place only once all of it has
// reached the disk, so a failed save leaves an earlier file of that name
// untouched. Returns 1 when the whole file was written, 0 otherwise, with the
// path and the system's text in failure (when given).
int SaveScanInfo(const std::string& path, std::string* failure = nullptr);

// Reads path and, only when all of it is valid, replaces the session's tree,
// source name and volume with what it holds and opens the source again. The
// source must still hold the volume the scan recorded; when it cannot be
// opened or holds another, the host is told, and the session keeps the
// recorded volume without a device (the tree shows, nothing can be read).
// Returns 1 when the file was loaded, 0 when it could not be read or is
// damaged, with the reason in failure (when given); the session is then
// untouched. beforeReplace (when given) runs once the
// file has been read whole, just before the old tree is freed, so whoever
// shows the old tree can let go of it.
int LoadScanInfo(const std::string& path, std::string* failure = nullptr,
                 const std::function<void()>& beforeReplace = {});

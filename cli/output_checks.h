#pragma once
// What every command that writes checks before it reads a byte of its source
// (once it is open): the destination cannot change the source, and a file to
// be made is new.
// Each check prints its reason on stderr and returns false when it refuses.
#include <string>

// Writing at destination (a folder to save into, or a file to create) leaves
// the session's open source untouched.
bool DestinationIsSafe(const std::string& destination);
// path names no existing file, folder or link, and its folder exists.
bool IsNewFilePath(const std::string& path);
// path is a folder the program may write into, or one it may make there.
bool IsUsableFolder(const std::string& path);
// Makes path, and the folders above it that are missing, once the checks
// have let it be written.
bool MakeSaveFolder(const std::string& path);

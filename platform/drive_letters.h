#pragma once
// Whether the system names drives by letter, so that a scan-information file
// naming drive "D:" reopens the drive \\.\D: rather than being reported as
// made on another system.
namespace platform {

bool SystemHasDriveLetters();

}  // namespace platform

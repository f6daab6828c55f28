/*
 * Tells that this system never names drives by letter.
 */
#include "platform/drive_letters.h"

namespace platform {

bool SystemHasDriveLetters() { return false; }

}  // namespace platform

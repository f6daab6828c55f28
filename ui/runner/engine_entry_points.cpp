#include "engine/carving/drive_image.h"
#include "engine/scan/extraction.h"
#include "engine/session/session_operations.h"
#include "engine/scan/scan_driver.h"
#include "engine/volume/wide_text.h"
#include "ui/runner/operations.h"

EngineEntryPoints RealEngineEntryPoints() {
  EngineEntryPoints calls;
  calls.scanVolume = [](int scanFlag) { return ScanVolume(scanFlag); };
  calls.saveRecoveredItems = [] { return SaveRecoveredItems(); };
  // The imaging refuses a destination that exists and removes its own partial
  // file when it fails or is stopped.
  calls.createDriveImage = [](const std::u16string& imagePath) { return CreateDriveImage(Utf16ToUtf8(imagePath)); };
  return calls;
}

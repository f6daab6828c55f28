#include "engine/session/drive_image.h"
#include "engine/scan/extraction.h"
#include "engine/session/session_operations.h"
#include "engine/driver/scan_driver.h"
#include "engine/volume/wide_text.h"
#include "ui/runner/operations.h"

EngineEntryPoints RealEngineEntryPoints() {
  EngineEntryPoints calls;
  calls.scanVolume = [](int scanFlag) { return ScanVolume(scanFlag); };
  calls.saveRecoveredItems = [] { return SaveRecoveredItems(); };
  // The imaging refuses a destination that exists (unless it goes on with it),
  // keeps a stopped image with its map, and removes a new image it could not
  // start.
  calls.createDriveImage = [](const std::u16string& imagePath, const IMAGINGCHOICE& choice, IMAGERESULT& result) {
    return CreateDriveImage(Utf16ToUtf8(imagePath), &result, choice);
  };
  return calls;
}

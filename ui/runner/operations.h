#pragma once
// The operation kinds the runner knows, their finish codes, and the engine
// entry points each worker calls.
#include <functional>
#include <string>

#include "engine/session/drive_image.h"

enum OperationKind : int {
  OP_FAST_FILE_SEARCH = 0,  // directory scan (Deleted File Recovery, image files)
  OP_SAVE_DATA = 1,         // saving the checked items
  OP_LOST_FILE_SEARCH = 2,  // Format and Advanced File Recovery
  OP_CREATE_IMAGE = 3,      // copying a logical drive into an image file
};

enum FinishCode : int {
  FINISH_NONE = 0,
  FINISH_SAVE_COMPLETED = 1,
  FINISH_IMAGE_COMPLETED = 2,
  FINISH_IMAGE_ABORTED = 3,
  FINISH_SAVE_ABORTED = 4,
};

// Each returns the run flag when it ends: 1 completed, 0 stopped. An entry
// that is empty is not available in this build, and its operation cannot be
// started.
struct EngineEntryPoints {
  std::function<int(int scanFlag)> scanVolume;
  std::function<int()> saveRecoveredItems;
  // Fills result with what the copy reached.
  std::function<int(const std::u16string& imagePath, const IMAGINGCHOICE& choice, IMAGERESULT& result)>
      createDriveImage;
};

// The entry points of the engine linked into this program.
EngineEntryPoints RealEngineEntryPoints();

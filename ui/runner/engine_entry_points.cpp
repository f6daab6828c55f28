#include "engine/scan/scan_driver.h"
#include "ui/runner/operations.h"

// The extraction and the drive imaging are bound here as each of them becomes
// part of the engine; until then their operations are refused by the runner.
EngineEntryPoints RealEngineEntryPoints() {
  EngineEntryPoints calls;
  calls.scanVolume = [](int scanFlag) { return ScanVolume(scanFlag); };
  return calls;
}

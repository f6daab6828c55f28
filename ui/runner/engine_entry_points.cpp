#include "ui/runner/operations.h"

// The scan driver, the extraction and the drive imaging are bound here as
// each of them becomes part of the engine; until then their operations are
// refused by the runner.
EngineEntryPoints RealEngineEntryPoints() { return EngineEntryPoints{}; }

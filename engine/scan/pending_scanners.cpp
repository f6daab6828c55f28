// Entry points whose scanners are still being built; each is replaced by its
// real implementation when that lands.
#include "engine/carving/carving_loop.h"
#include "engine/volume/engine_state.h"

int CarveSignatures() { return engine.runFlag.load(); }

// The signature search's entry point until the search itself is built.
#include "engine/carving/carving_loop.h"
#include "engine/volume/engine_state.h"

int CarveSignatures() { return engine.runFlag.load(); }

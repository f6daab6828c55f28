// Entry points whose scanners are still being built; each is replaced by its
// real implementation when that lands.
#include "engine/carving/carving_loop.h"
#include "engine/scan/fat_scan.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/volume/engine_state.h"

int ScanNtfs() { return engine.runFlag.load(); }
int ScanFatFolder(NODE*) { return engine.runFlag.load(); }
int CarveSignatures() { return engine.runFlag.load(); }

/*
 * Holds the single process-wide engine state and small helpers over it: the host to report to,
 * freeing a run list, and the display name of a file-system kind.
 */
#include "engine/volume/engine_state.h"

ENGINESTATE engine;

platform::EngineHost& Host() {
  static platform::SilentHost silent;
  return engine.host != nullptr ? *engine.host : silent;
}

void FreeRunList(RUN** head) {
  RUN* run = *head;
  while (run != nullptr) {
    RUN* next = run->next;
    delete run;
    run = next;
  }
  *head = nullptr;
}

const char* FileSystemName(std::uint8_t fileSystemKind) {
  switch (fileSystemKind) {
    case FS_FAT12: return "FAT12";
    case FS_FAT16: return "FAT16";
    case FS_FAT32: return "FAT32";
    case FS_NTFS: return "NTFS";
    default: return "none";
  }
}

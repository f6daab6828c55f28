/*
 * Defines the one session object and the small helpers that read it.
 */
#include "engine/session/session.h"

#include "engine/filesystems/file_system_table.h"

SESSION session;

EngineHost& Host() {
  static SilentHost silent;
  // Until a host is installed, reports go to a static SilentHost.
  return session.host != nullptr ? *session.host : silent;
}

OPERATION SessionOperation() { return OPERATION(session.runFlag, Host()); }

platform::SourceIdentity SessionSourceIdentity() {
  return session.device.IsOpen() ? session.device.Device()->Identify() : platform::SourceIdentity{};
}

VOLUMEINFO SessionVolumeInfo() { return session.volume ? ToVolumeInfo(session.volume->Geometry()) : VOLUMEINFO{}; }

DataIntactness JudgeDataIntact(const NODE& node) {
  const Volume* volume = session.volume.get();
  // A node tied to another volume is not judged.
  if (volume == nullptr || (node.volume != nullptr && node.volume != volume)) return DATA_NOT_JUDGED;
  // The judge is rebuilt whenever the session's volume differs from the one it was made for.
  if (session.intactJudge == nullptr || &session.intactJudge->JudgedVolume() != volume) {
    session.intactJudge = std::make_unique<IntactJudge>(*volume);
  }
  return session.intactJudge->Judge(node);
}

void ForgetDataIntactCache() { session.intactJudge.reset(); }

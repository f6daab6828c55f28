#pragma once
// The desktop application works on one source at a time and runs one
// operation at a time; this session is what that model keeps between
// operations: the open volume, its name, the tree the last scan or loaded
// file made, the signature list chosen for the next search, where the next
// save goes, and whom to tell. It is the engine's only mutable global. The
// engine's parts below it (volumes, scans, saves, the search) take what they
// need as values and keep their scratch in the operation that runs them.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/report/engine_host.h"
#include "engine/scan/data_intact.h"
#include "engine/scan/extraction.h"
#include "engine/volume/file_signature.h"
#include "engine/volume/node.h"
#include "engine/volume/volume.h"
#include "platform/source_identity.h"

struct SESSION {
  SourceView device;               // the open source's device; closed when none
  std::shared_ptr<Volume> volume;  // the volume recognised on it, or the whole disk; null when none
  std::u16string sourceName;       // what scan-information files record
  // 1 while an operation runs, 0 once stopping is asked for. Written by the UI
  // thread, polled by the worker.
  std::atomic<int> runFlag{0};
  NODE* itemRoot = nullptr;
  std::unique_ptr<platform::SourceDevice> catalogue;  // the catalogue file while it is read
  std::string cataloguePath;                          // the catalogue opened, or where it was looked for
  std::vector<FILESIGNATURE> signatureList;           // catalogue or selected list, in list order
  char16_t destinationDrive = 0;             // Windows drive letter; unused on Linux
  std::string destinationRoot;               // folder the save folder is made in
  SAVEREPORT saveReport;                     // what the last save did
  std::unique_ptr<IntactJudge> intactJudge;  // judges the shown items of volume
  EngineHost* host = nullptr;                // never null while an operation runs
};

extern SESSION session;

// The host to tell things to: the installed one, or a silent one.
EngineHost& Host();
// Whether the run flag still says "go on".
inline bool Running() { return session.runFlag.load(std::memory_order_relaxed) != 0; }
// A new operation of the session, reporting to its host.
OPERATION SessionOperation();
// What the open source is, asked of the system now; nothing to protect when
// no source is open.
platform::SourceIdentity SessionSourceIdentity();
// The session's volume record, as scan-information files and the command line show it.
VOLUMEINFO SessionVolumeInfo();

// Judges items of the session's volume for the result browser. It reads the
// source without locks: call it only while no operation runs.
DataIntactness JudgeDataIntact(const NODE& node);
// Drops what the session's judge keeps. Call it when the item tree is replaced.
void ForgetDataIntactCache();

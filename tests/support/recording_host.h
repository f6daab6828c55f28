#pragma once
// An engine host that keeps what the engine told it, and can press Stop when a
// chosen progress report arrives; and a test's session with the engine.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/carving/carving_loop.h"
#include "engine/filesystems/file_system_table.h"
#include "engine/filesystems/volume_opening.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/file_system.h"
#include "engine/volume/volume.h"
#include "platform/faulty_source.h"
#include "engine/volume/wide_text.h"
#include "engine/report/engine_host.h"
#include "frontend/problem_text.h"

struct ProgressReport {
  std::uint64_t done;
  std::uint64_t total;
};

class RecordingHost final : public EngineHost {
 public:
  void Progress(std::uint64_t done, std::uint64_t total) override {
    progress.push_back({done, total});
    if (onProgress) onProgress(progress.back());
  }
  void Phase(std::uint32_t phase, std::uint32_t phases) override { this->phases.emplace_back(phase, phases); }
  void ImagingStatus(const RESCUEPROGRESS& status) override {
    if (onImagingStatus) onImagingStatus(status);
  }
  void Report(const Problem& problem) override {
    problems.push_back(problem);
    const frontend::MessageText message = frontend::ProblemText(problem);
    messages.push_back(message.caption + ": " + message.text);
  }

  std::vector<ProgressReport> progress;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> phases;  // (phase, phases)
  std::vector<Problem> problems;
  std::vector<std::string> messages;  // each problem's "Caption: text"
  std::function<void(const ProgressReport&)> onProgress;
  std::function<void(const RESCUEPROGRESS&)> onImagingStatus;
};

// The engine for the length of one test: reset and reporting to host from the
// start, the run flag set when asked, and reset again (source closed, tree,
// index and run lists freed, host and run flag cleared) at the end. A fixture
// declares it as its last member, after its host, so the engine lets go of
// everything before the fixture's other members do.
// The signature search over the session's volume with the session's
// selected list (which it uses up), below the session's tree (made when there
// is none). Returns the search's answer.
inline int CarveSessionSignatures() {
  if (session.itemRoot == nullptr) session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  OPERATION operation = SessionOperation();
  SCANJOB job(*session.volume, operation, session.itemRoot);
  std::vector<FILESIGNATURE> signatures = std::move(session.signatureList);
  session.signatureList.clear();
  return CarveSignatures(job, signatures);
}

// 0 when the session's volume record equals other byte for byte.
inline int CompareWithSessionVolumeInfo(const VOLUMEINFO& other) {
  const VOLUMEINFO info = SessionVolumeInfo();
  return std::memcmp(&info, &other, sizeof info);
}

class EngineSession {
 public:
  enum class RunFlag { Clear, Set };
  explicit EngineSession(EngineHost& host, RunFlag runFlag = RunFlag::Clear) {
    ResetEngine();
    session.host = &host;
    session.runFlag.store(runFlag == RunFlag::Set ? 1 : 0);
  }
  ~EngineSession() {
    session.runFlag.store(0);
    ResetEngine();
    session.host = nullptr;
  }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Opens an image file as the source and recognises its volume; OpenSource's answer.
  static int OpenImage(const std::filesystem::path& image) {
    return OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string()));
  }
  // Makes device the session's source, with nothing recognised on it yet.
  static void UseDevice(std::unique_ptr<platform::SourceDevice> device) {
    session.device = SourceView(std::shared_ptr<platform::SourceDevice>(std::move(device)));
    session.volume.reset();
  }
  // Makes device the session's source as a whole disk, without a file system.
  static Volume& UseWholeDisk(std::unique_ptr<platform::SourceDevice> device) {
    UseDevice(std::move(device));
    session.volume = OpenWholeDevice(session.device);
    return *session.volume;
  }
  // Lays a volume of the given geometry over the session's device, as a
  // scan-information file's record would, without loading anything.
  static Volume& UseGeometry(const VOLUMEGEOMETRY& geometry) {
    session.volume = std::make_shared<Volume>(session.device, geometry, FindFileSystem(geometry.fileSystemKind));
    return *session.volume;
  }
  // Makes reads of the session's device fail with EIO wherever they touch
  // one of the byte ranges, keeping the volume (reloaded over the new device,
  // and the session tree's items moved onto it).
  static void FailReads(std::vector<platform::ByteRange> bad) {
    session.device =
        SourceView(std::make_shared<platform::FaultySource>(session.device.SharedDevice(), std::move(bad)));
    session.intactJudge.reset();
    if (session.volume == nullptr) return;
    auto volume = std::make_shared<Volume>(session.device, session.volume->Geometry(), session.volume->Driver());
    if (volume->Driver() != nullptr) volume->Driver()->Load(*volume);
    std::vector<NODE*> pending;
    if (session.itemRoot != nullptr) pending.push_back(session.itemRoot);
    while (!pending.empty()) {
      NODE* node = pending.back();
      pending.pop_back();
      node->volume = volume.get();
      for (NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
    }
    session.volume = std::move(volume);
  }
  // Recognises the volume at sector 0 of the session's device; whether it was.
  static bool Recognise(std::uint64_t startSector = 0, std::uint64_t alternateSector = 0) {
    session.volume = OpenVolumeAt(session.device, startSector, alternateSector);
    return session.volume != nullptr;
  }
};

#pragma once
// An engine host that keeps what the engine told it, and can press Stop when a
// chosen progress message arrives; and a test's session with the engine.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/volume/engine_state.h"
#include "engine/volume/sector_source.h"
#include "engine/volume/wide_text.h"
#include "platform/engine_host.h"

struct Notification {
  std::uint32_t message;
  std::uint64_t wParam;
  std::uint64_t lParam;
};

class RecordingHost final : public platform::EngineHost {
 public:
  void Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) override {
    notifications.push_back({message, wParam, lParam});
    if (onNotify) onNotify(notifications.back());
  }
  void ShowMessage(const std::string& text, const std::string& caption, platform::MessageIcon) override {
    messages.push_back(caption + ": " + text);
  }
  std::optional<std::u16string> AskNewName(const std::u16string&) override { return std::nullopt; }

  std::vector<Notification> notifications;
  std::vector<std::string> messages;  // "Caption: text"
  std::function<void(const Notification&)> onNotify;
};

// The engine for the length of one test: reset and reporting to host from the
// start, the run flag set when asked, and reset again (source closed, tree,
// index and run lists freed, host and run flag cleared) at the end. A fixture
// declares it as its last member, after its host, so the engine lets go of
// everything before the fixture's other members do.
class EngineSession {
 public:
  enum class RunFlag { Clear, Set };
  explicit EngineSession(platform::EngineHost& host, RunFlag runFlag = RunFlag::Clear) {
    ResetEngine();
    engine.host = &host;
    engine.runFlag.store(runFlag == RunFlag::Set ? 1 : 0);
  }
  ~EngineSession() {
    engine.runFlag.store(0);
    ResetEngine();
    engine.host = nullptr;
  }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Opens an image file as the source and recognises its volume; OpenSource's answer.
  static int OpenImage(const std::filesystem::path& image) {
    return OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image.string()));
  }
};

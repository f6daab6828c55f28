#pragma once
// An engine host that keeps what the engine told it, and can press Stop when a
// chosen progress message arrives.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

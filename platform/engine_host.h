#pragma once
// The engine's one way to reach whoever drives it: the desktop application,
// the command line, or a test. Every call comes from the thread running the
// engine and returns only once the host has dealt with it.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class MessageIcon { Error, Information, Question, Warning };

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // Progress and phase notifications, with the window-message numbers of the UI.
  virtual void Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) = 0;
  // A message box; text and caption are UTF-8.
  virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // Asks for a shorter name when oldName cannot be created at the destination;
  // nothing means the user declined.
  virtual std::optional<std::u16string> AskNewName(const std::u16string& oldName) = 0;
};

// A host that ignores notifications, drops messages and declines every question.
class SilentHost final : public EngineHost {
 public:
  void Notify(std::uint32_t, std::uint64_t, std::uint64_t) override {}
  void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
  std::optional<std::u16string> AskNewName(const std::u16string&) override { return std::nullopt; }
};

}  // namespace platform

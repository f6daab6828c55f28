#pragma once
// The engine's host in the desktop application: progress and phases go to
// the main window, boxes and the rename question go through the message-box
// service on the user-interface thread. The engine's thread waits for each.
#include "platform/engine_host.h"

class OperationRunner;

class GuiEngineHost final : public platform::EngineHost {
 public:
  explicit GuiEngineHost(OperationRunner& runner) : runner_(runner) {}
  void Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) override;
  void ShowMessage(const std::string& text, const std::string& caption, platform::MessageIcon icon) override;
  std::optional<std::u16string> AskNewName(const std::u16string& oldName) override;

 private:
  OperationRunner& runner_;
};

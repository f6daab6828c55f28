#pragma once
// The engine's host in the desktop application: progress and phases go to
// the main window, boxes and the rename question go through the message-box
// service on the user-interface thread. The engine's thread waits for each.
#include "engine/report/engine_host.h"

class OperationRunner;

class GuiEngineHost final : public EngineHost {
 public:
  explicit GuiEngineHost(OperationRunner& runner) : runner_(runner) {}
  void Progress(std::uint64_t done, std::uint64_t total) override;
  void Phase(std::uint32_t phase, std::uint32_t phases) override;
  void ImagingStatus(const RESCUEPROGRESS& status) override;
  // A box with the problem's text, caption and icon.
  void Report(const Problem& problem) override;
  std::optional<std::u16string> AskNewName(const std::u16string& oldName) override;

 private:
  OperationRunner& runner_;
};

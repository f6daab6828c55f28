#include "ui/runner/gui_engine_host.h"

#include "ui/mainframe/message_box_service.h"
#include "ui/runner/operation_runner.h"

void GuiEngineHost::Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) {
  runner_.Send(message, wParam, lParam);
}

void GuiEngineHost::ShowMessage(const std::string& text, const std::string& caption, platform::MessageIcon icon) {
  runner_.OnUiThread([&] {
    ShowBox(runner_.BoxOwner(), QString::fromStdString(text), QString::fromStdString(caption), icon);
  });
}

std::optional<std::u16string> GuiEngineHost::AskNewName(const std::u16string& oldName) {
  std::optional<std::u16string> answer;
  runner_.OnUiThread([&] { answer = MessageBoxes().AskNewName(runner_.BoxOwner(), oldName); });
  return answer;
}

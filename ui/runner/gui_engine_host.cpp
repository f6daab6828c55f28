#include "ui/runner/gui_engine_host.h"

#include "ui/mainframe/message_box_service.h"
#include "ui/runner/operation_runner.h"

void GuiEngineHost::Notify(std::uint32_t message, std::uint64_t wParam, std::uint64_t lParam) {
  runner_.Send(message, wParam, lParam);
}

namespace {

// A message box shows this many lines at most; a long list (the files a save
// could not read whole) ends with how many more there are.
constexpr int kMostBoxLines = 25;

QString FittingBoxText(const std::string& text) {
  QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
  if (lines.size() <= kMostBoxLines) return lines.join(QLatin1Char('\n'));
  const qsizetype more = lines.size() - (kMostBoxLines - 1);
  lines = lines.mid(0, kMostBoxLines - 1);
  lines.append(QStringLiteral("... and %1 more").arg(more));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

void GuiEngineHost::ShowMessage(const std::string& text, const std::string& caption, platform::MessageIcon icon) {
  runner_.OnUiThread([&] {
    ShowBox(runner_.BoxOwner(), FittingBoxText(text), QString::fromStdString(caption), icon);
  });
}

std::optional<std::u16string> GuiEngineHost::AskNewName(const std::u16string& oldName) {
  std::optional<std::u16string> answer;
  runner_.OnUiThread([&] { answer = MessageBoxes().AskNewName(runner_.BoxOwner(), oldName); });
  return answer;
}

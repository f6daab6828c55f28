#include "ui/runner/gui_engine_host.h"

#include "frontend/problem_text.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/runner/operation_runner.h"
#include "ui/runner/window_messages.h"

void GuiEngineHost::Progress(std::uint64_t done, std::uint64_t total) { runner_.Send(WM_PROGRESS, done, total); }

void GuiEngineHost::Phase(std::uint32_t phase, std::uint32_t phases) { runner_.Send(WM_PHASE, phase, phases); }

void GuiEngineHost::ImagingStatus(const RESCUEPROGRESS& status) { runner_.ShowImagingStatus(status); }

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

void GuiEngineHost::Report(const Problem& problem) {
  const frontend::MessageText message = frontend::ProblemText(problem);
  runner_.OnUiThread([&] {
    ShowBox(runner_.BoxOwner(), FittingBoxText(message.text), QString::fromStdString(message.caption), message.icon);
  });
}

std::optional<std::u16string> GuiEngineHost::AskNewName(const std::u16string& oldName) {
  std::optional<std::u16string> answer;
  runner_.OnUiThread([&] { answer = MessageBoxes().AskNewName(runner_.BoxOwner(), oldName); });
  return answer;
}

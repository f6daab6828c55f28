/*
 * Each callback hands its data to the OperationRunner. Progress figures are posted for the
 * runner's timer. All other work runs on the user-interface thread while the calling thread waits
 * for it to return.
 */
#include "ui/runner/gui_engine_host.h"

#include "frontend/box_text.h"
#include "frontend/problem_text.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/runner/operation_runner.h"
#include "ui/runner/window_messages.h"

void GuiEngineHost::Progress(std::uint64_t done, std::uint64_t total) { runner_.Send(WM_PROGRESS, done, total); }

void GuiEngineHost::Phase(std::uint32_t phase, std::uint32_t phases) { runner_.Send(WM_PHASE, phase, phases); }

void GuiEngineHost::ImagingStatus(const RESCUEPROGRESS& status) { runner_.ShowImagingStatus(status); }

void GuiEngineHost::Report(const Problem& problem) {
  const frontend::MessageText message = frontend::ProblemText(problem);
  // Capturing locals by reference holds only because OnUiThread returns after the work has run.
  runner_.OnUiThread([&] {
    ShowBox(runner_.BoxOwner(), QString::fromStdString(FittingBoxText(message.text)), QString::fromStdString(message.caption),
            message.icon);
  });
}

std::optional<std::u16string> GuiEngineHost::AskNewName(const std::u16string& oldName) {
  std::optional<std::u16string> answer;
  // answer is written on the user-interface thread before OnUiThread returns.
  runner_.OnUiThread([&] { answer = MessageBoxes().AskNewName(runner_.BoxOwner(), oldName); });
  return answer;
}

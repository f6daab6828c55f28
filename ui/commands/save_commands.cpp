/*
 * Carries out Save (selected or all): asks for a destination folder, records it in the session,
 * opens a "Process started" log entry and starts the save operation. A cancelled or empty choice
 * stops before the session is touched.
 */
#include "engine/session/session.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/save_dlg.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/main_frame.h"

namespace {

// An accepted dialog with no destination counts as cancelled.
std::optional<std::string> AskDestinationWithDialog(CMainFrame& frame) {
  CSaveDlg dialog(&frame, SessionSourceIdentity(), selectionTotals.selectedByteCount);
  if (dialog.exec() != QDialog::Accepted || dialog.destination().isEmpty()) return std::nullopt;
  return dialog.destination().toStdString();
}

}  // namespace

void SaveFilesCommand(CMainFrame& frame, bool all, const DestinationChooser& chooseDestination) {
  const std::optional<std::string> destination =
      chooseDestination ? chooseDestination(frame) : AskDestinationWithDialog(frame);
  if (!destination) return;
  session.destinationRoot = *destination;
  session.destinationDrive = 0;
  auto entry = std::make_unique<LOGENTRY>();
  entry->status = LOG_STARTED;
  entry->processName = all ? QStringLiteral("Saving all data.") : QStringLiteral("Saving selected data.");
  entry->description = QStringLiteral("Process started");
  // The reference is taken before ownership moves to the runner; the object stays where it is, so
  // the row is appended from the same entry.
  LOGENTRY& shown = *entry;
  frame.runner().currentLogEntry = std::move(entry);
  frame.AppendLogRow(shown);
  frame.RunOperation(OP_SAVE_DATA);
}

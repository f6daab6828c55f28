/*
 * Wires the main frame's command hooks to the command functions, the save commands to the given
 * destination chooser, and the message box service to the dialog-based name asker.
 */
#include "ui/commands/command_hooks.h"

#include "ui/commands/input_name.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"

void InstallCommandHooks(FrameHooks& hooks, CommandOptions options) {
  // One FINDSTATE is shared by the three find hooks, so find next and clearing act on the last
  // search.
  auto find = std::make_shared<FINDSTATE>();
  hooks.find = [find](CMainFrame& frame) { FindCommand(frame, *find, [&frame] { return AskFindCriteria(frame); }); };
  hooks.findNext = [find](CMainFrame& frame) { FindNextCommand(frame, *find); };
  hooks.clearFindHighlight = [find](CMainFrame& frame) { ClearFindCommand(frame, *find); };
  hooks.openScanInfo = OpenScanInfoCommand;
  hooks.saveScanInfo = SaveScanInfoCommand;
  hooks.imageFileProcessing = ImageFileProcessingCommand;
  const DestinationChooser chooser = options.chooseDestination;
  hooks.saveSelectedFiles = [chooser](CMainFrame& frame) { SaveFilesCommand(frame, false, chooser); };
  hooks.saveAllFiles = [chooser](CMainFrame& frame) { SaveFilesCommand(frame, true, chooser); };
  QtMessageBoxService::SetNameAsker(AskNewNameWithDialog);
}

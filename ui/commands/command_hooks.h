#pragma once
// The Save, Find, scan-information and image commands of the main window,
// plugged into its hooks.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/commands/find_match.h"
#include "ui/mainframe/frame_hooks.h"

// Chooses the folder the save folder is made in; nothing when cancelled. The
// save dialog by default; tests replace it.
using DestinationChooser = std::function<std::optional<std::string>(CMainFrame&)>;

struct CommandOptions {
  DestinationChooser chooseDestination;  // empty: CSaveDlg
};

// Sets every command hook of hooks. Each set of hooks keeps its own find state.
void InstallCommandHooks(FrameHooks& hooks, CommandOptions options = {});

// The find commands over state, for the hooks and for tests.
// The Find dialog; nothing when it was cancelled.
std::optional<FINDCRITERIA> AskFindCriteria(CMainFrame& frame);
void FindCommand(CMainFrame& frame, FINDSTATE& state, const std::function<std::optional<FINDCRITERIA>()>& askCriteria);
void FindNextCommand(CMainFrame& frame, FINDSTATE& state);
void ClearFindCommand(CMainFrame& frame, FINDSTATE& state);

// The proposed name of a scan-information file saved at the given local time.
QString ScanInfoProposedName(int weekday, int day, int month, int year);
// path with ".qvs" appended unless its extension is exactly "qvs".
QString WithScanInfoExtension(const QString& path);

void OpenScanInfoCommand(CMainFrame& frame);
bool SaveScanInfoCommand(CMainFrame& frame);
void ImageFileProcessingCommand(CMainFrame& frame);
void SaveFilesCommand(CMainFrame& frame, bool all, const DestinationChooser& chooseDestination);

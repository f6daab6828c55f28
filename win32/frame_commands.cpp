// The frame's commands: the wizard and the scan it starts, saving the
// checked files, About.
#include <windows.h>
#include <shellapi.h>

#include "engine/driver/scan_driver.h"
#include "engine/session/session.h"
#include "engine/session/session_operations.h"
#include "frontend/browser_totals.h"
#include "frontend/check_logic.h"
#include "frontend/save_summary.h"
#include "frontend/save_text.h"
#include "win32/main_frame.h"
#include "win32/progress_dialog.h"
#include "win32/recovery_wizard.h"
#include "win32/resource_ids.h"
#include "win32/save_dialog.h"
#include "win32/wide_text.h"

namespace {

// A volume that reports zero bytes per sector is taken as 512, so the progress dialog always gets
// a non-zero sector size.
std::uint32_t SectorBytes() {
  const std::uint32_t bytes = SessionVolumeInfo().bytesPerSector;
  return bytes != 0 ? bytes : 512;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the system give focus to the default control.
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void MainFrame::RunWizard() {
  // Ignored while a task runs (runFlag non-zero), which is also when the menu grays its save
  // commands.
  if (session.runFlag.load() != 0) return;
  // Finishing the wizard replaces the session's source and tree: the views
  // let go of them first, and show them again when it is cancelled.
  ClearResults();
  const std::optional<WizardState> chosen = RunRecoveryWizard(window_);
  if (!chosen) {
    ShowResults();
    return;
  }
  // Format Recovery runs the signature search after the file-system scan.
  const bool search = chosen->mode == 2;
  ProgressJob job;
  // Mode 2 takes the signature scan and its own task kind, which chooses the progress texts. Every
  // other mode scans the file system only.
  job.kind = search ? TaskKind::LostFileSearch : TaskKind::FastFileSearch;
  job.bytesPerSector = SectorBytes();
  job.work = [search] { return ScanVolume(search ? SCAN_WITH_SIGNATURES : SCAN_FILE_SYSTEM); };
  // Runs the scan on a worker behind a modal progress dialog. A zero result means it was stopped.
  // The intactness cache is forgotten because the tree it described has been replaced.
  const int completed = RunWithProgress(window_, *host_, job);
  ForgetDataIntactCache();
  ShowResults();
  const std::wstring title = std::wstring(kFrameTitle) + L" - " + chosen->sourceName;
  SetWindowTextW(window_, title.c_str());
  if (!completed) {
    SetPrompt(L"The scan was stopped: the list shows what it had found.");
  } else {
    const wchar_t* nothing = search ? L"No files of the chosen types were found." : L"No deleted files were found.";
    SetPrompt(treeTotals.totalFileCount == 0 ? nothing : L"Tick the files and folders to save");
  }
}

void MainFrame::SaveFiles(bool all) {
  if (session.runFlag.load() != 0) return;
  // Applies the same rules as the menu and toolbar, so a command that arrives by another route
  // does nothing when saving is not allowed.
  const bool enabled = all ? SaveAllEnabled(tree_.Table(), session.itemRoot)
                           : SaveSelectedEnabled(tree_.Table(), session.itemRoot);
  if (!enabled) return;
  const std::optional<std::string> folder =
      AskSaveFolder(window_, selectionTotals.selectedFileCount, selectionTotals.selectedByteCount);
  if (!folder) return;
  session.destinationRoot = *folder;
  session.destinationDrive = 0;
  ProgressJob job;
  job.kind = TaskKind::SaveData;
  job.subject = WideFromUtf8("Saving data to " + *folder);
  job.bytesPerSector = SectorBytes();
  job.work = [] { return SaveRecoveredItems(); };
  // A zero result means the save was aborted. Files already renamed before then are still
  // described to the person.
  if (RunWithProgress(window_, *host_, job) == 0) {
    std::string text = "Saving of data aborted.";
    if (const std::string renamed = frontend::DescribeRenamed(session.saveReport); !renamed.empty()) {
      text += "\n\n" + renamed;
    }
    MessageBoxW(window_, WideFromUtf8(text).c_str(), L"Information", MB_OK | MB_ICONERROR);
    return;
  }
  const std::string summary = SaveSummaryText(session.saveReport, CountOverwrittenChecked(session.itemRoot));
  // Yes opens the save folder in the shell, but only when the report names one.
  if (MessageBoxW(window_, WideFromUtf8(summary).c_str(), L"Information", MB_YESNO | MB_ICONINFORMATION) == IDYES &&
      !session.saveReport.saveFolder.empty()) {
    const std::wstring folder = WideFromUtf8(session.saveReport.saveFolder);
    ShellExecuteW(window_, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

void MainFrame::ShowAbout() {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), window_, AboutProc, 0);
}

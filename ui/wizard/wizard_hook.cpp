#include "ui/wizard/wizard_hook.h"

#include "ui/mainframe/main_frame.h"
#include "ui/wizard/earlier_source.h"

WizardOutcome OutcomeOf(CWizardSheet& sheet) {
  WizardOutcome outcome;
  outcome.mode = sheet.mode;
  outcome.logEntry = std::move(sheet.logEntry);
  outcome.imageFolder = sheet.imageFolder;
  outcome.imageFileName = sheet.imageFileName;
  outcome.imageResume = sheet.imageResume;
  // Imaging leaves the results on screen, which read from their source again
  // afterwards; a scan replaces them, and the source put aside goes with the sheet.
  std::shared_ptr<EarlierSource> earlier = sheet.earlierSource;
  if (earlier && sheet.mode == MODE_CREATE_IMAGE) outcome.afterOperation = [earlier] { RestoreEarlierSource(*earlier); };
  return outcome;
}

void InstallWizardHook(FrameHooks& hooks, WizardServices services) {
  hooks.runWizard = [services](CMainFrame& frame) -> std::optional<WizardOutcome> {
    WizardServices bound = services;
    CMainFrame* window = &frame;
    bound.sendLogEntry = [window](LOGENTRY& entry) { window->ShowLogEntry(entry); };
    bound.openHelp = [window](const QUrl& url) { window->ShowHelp(url); };
    bound.imageFiles = [window] { return window->sessionImages().files(); };
    bound.askToSaveScan = [window] { return window->AskToSaveScanInfo(); };
    CWizardSheet sheet(bound, window);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    return OutcomeOf(sheet);
  };
}

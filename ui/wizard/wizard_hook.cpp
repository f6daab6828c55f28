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
  if (std::shared_ptr<EarlierSource> earlier = sheet.earlierSource) {
    outcome.afterOperation = [earlier] { RestoreEarlierSource(*earlier); };
  }
  return outcome;
}

void InstallWizardHook(FrameHooks& hooks, WizardServices services) {
  hooks.runWizard = [services](CMainFrame& frame) -> std::optional<WizardOutcome> {
    WizardServices bound = services;
    CMainFrame* window = &frame;
    bound.sendLogEntry = [window](LOGENTRY& entry) { window->ShowLogEntry(entry); };
    bound.clearResultViews = [window] { window->ClearResultViews(); };
    bound.openHelp = [window](const QUrl& url) { window->openUrl(url); };
    bound.imageFiles = [window] { return window->sessionImages().files(); };
    CWizardSheet sheet(bound, window);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    return OutcomeOf(sheet);
  };
}

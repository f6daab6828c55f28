#pragma once
// Run Wizard: shows a new wizard and hands a finished one to the main window.
#include "ui/mainframe/frame_hooks.h"
#include "ui/wizard/wizard_sheet.h"

// Makes hooks.runWizard show the wizard with the given services (the frame's
// log, views and help are added to them).
void InstallWizardHook(FrameHooks& hooks, WizardServices services = DefaultWizardServices());
// The outcome of a wizard the user finished.
WizardOutcome OutcomeOf(CWizardSheet& sheet);

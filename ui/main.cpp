// retrova: the desktop application.
#include <QApplication>

#include "ui/commands/command_hooks.h"
#include "ui/mainframe/frame_hooks.h"
#include "ui/mainframe/icons.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/retrova_app.h"
#include "ui/runner/operations.h"
#include "ui/runner/stop_signal_watch.h"
#include "ui/wizard/wizard_hook.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel Retrova"));
  QApplication::setApplicationVersion(QStringLiteral("1.0.1"));
  QApplication::setDesktopFileName(QStringLiteral("retrova"));
  QApplication::setWindowIcon(AppIcon("retrova"));
  InstallWizardHook(InstalledFrameHooks());
  InstallCommandHooks(InstalledFrameHooks());
  CQuorvelUndeleteApp retrova(InstalledFrameHooks(), RealEngineEntryPoints());
  // Watched from the start: the notice and the wizard run their own loops.
  StopSignalWatch stopSignals([&retrova] { return retrova.frame() != nullptr && retrova.frame()->runner().IsRunning(); },
                              [](int code) { QCoreApplication::exit(code); });
  if (!retrova.InitInstance()) return 1;
  if (stopSignals.QuitCode() != 0) return stopSignals.QuitCode();  // asked to end before the main loop began
  return QApplication::exec();
}

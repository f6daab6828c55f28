// retrova.exe: the desktop application for Windows.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "engine/session/source_open.h"
#include "win32/main_frame.h"
#include "win32/resource_ids.h"
#include "win32/single_instance.h"

namespace {

int RunMessageLoop(HWND frame) {
  HACCEL keys = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorW(frame, keys, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  SingleInstance instance;
  if (!instance.First()) {
    // The running copy shows itself; this one ends without a word.
    SingleInstance::BringRunningCopyForward();
    return 1;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  MainFrame frame;
  if (!frame.Create(show)) return 1;
  // The wizard opens over the frame at start-up.
  PostMessageW(frame.Window(), WM_COMMAND, ID_RUN_WIZARD, 0);
  const int status = RunMessageLoop(frame.Window());
  ResetEngine();
  CoUninitialize();
  return status;
}

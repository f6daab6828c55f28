/*
 * Runs the main window. Create registers the class and makes the window, and its WM_CREATE builds
 * the toolbar, status bar, both panes and the engine host. Procedure finds the MainFrame through
 * the pointer stored at WM_NCCREATE and hands every later message to Handle. Layout stacks
 * toolbar, panes and status bar, placing the two panes either side of splitX_, which a drag on the
 * gap changes. Pane notifications come back through OnNotify: a check change repaints both panes
 * and the totals, a selection refills the list, and a double-clicked folder is selected in the
 * tree.
 */
#include "win32/main_frame.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "engine/session/session.h"
#include "frontend/check_logic.h"
#include "frontend/status_text.h"
#include "win32/dpi.h"
#include "win32/resource_ids.h"
#include "win32/ui_thread.h"
#include "win32/wide_text.h"

namespace {

// The width of the draggable gap and the narrowest either pane may be, in pixels, not scaled with
// the screen.
constexpr int kSplitterWidth = 5;
constexpr int kLeastPaneWidth = 60;

struct ToolButton {
  int command;
  const wchar_t* text;
};
// Text-only buttons whose ids are the menu's, so OnCommand serves both.
constexpr ToolButton kToolButtons[] = {
    {ID_RUN_WIZARD, L"Wizard"}, {ID_SAVE_ALL, L"Save All"}, {ID_SAVE_SELECTED, L"Save Checked"}};

HWND MakeToolbar(HWND frame) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP,
                                 0, 0, 0, 0, frame, reinterpret_cast<HMENU>(IDC_FRAME_TOOLBAR),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  for (const ToolButton& tool : kToolButtons) {
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = tool.command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    button.iString = reinterpret_cast<INT_PTR>(tool.text);
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  }
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  return toolbar;
}

int Height(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect.bottom - rect.top;
}

}  // namespace

bool MainFrame::Create(int show) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = Procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  // The program's picture exists only as SVG, which resources cannot hold.
  type.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
  type.lpszClassName = RETROVA_FRAME_CLASS;
  if (RegisterClassExW(&type) == 0) return false;
  // The start size is 1000 by 650 at 96 dots per inch, scaled for the screen. this is passed as
  // the creation parameter so Procedure can attach it at WM_NCCREATE.
  window_ = CreateWindowExW(0, RETROVA_FRAME_CLASS, kFrameTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, ScaledPixels(nullptr, 1000), ScaledPixels(nullptr, 650), nullptr, nullptr,
                            type.hInstance, this);
  if (window_ == nullptr) return false;
  ShowWindow(window_, show);
  UpdateWindow(window_);
  return true;
}

LRESULT CALLBACK MainFrame::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the creation parameter. Storing the pointer here lets WM_CREATE and every
  // later message reach Handle, while messages before it go to the default procedure.
  if (message == WM_NCCREATE) {
    auto* frame = static_cast<MainFrame*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    frame->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<MainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return frame != nullptr ? frame->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

void MainFrame::MakeChildren() {
  toolbar_ = MakeToolbar(window_);
  status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(IDC_FRAME_STATUS), GetModuleHandleW(nullptr), nullptr);
  tree_.Create(window_);
  list_.Create(window_);
  // The session's host points at the frame's host. ShowTotals needs the toolbar made above it.
  host_ = std::make_unique<Win32EngineHost>(window_);
  session.host = host_.get();
  ShowTotals();
  SetPrompt(L"Ready");
}

void MainFrame::Layout() {
  RECT client;
  GetClientRect(window_, &client);
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  SendMessageW(status_, WM_SIZE, 0, 0);
  const int width = client.right;
  const int statusHeight = Height(status_);
  // Three status parts: the prompt up to a quarter of the width, tree totals up to five eighths,
  // selection totals to the edge. At 800 pixels the parts end at 200, 500 and the edge.
  const int parts[3] = {width / 4, width * 5 / 8, -1};
  SendMessageW(status_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  const int top = Height(toolbar_);
  const int height = std::max(0, static_cast<int>(client.bottom) - top - statusHeight);
  // Keeps both panes at least 60 pixels wide. When the window is too narrow for both, the lower
  // bound wins. A width of 400 allows 60 to 335.
  splitX_ = std::clamp(splitX_, kLeastPaneWidth, std::max(kLeastPaneWidth, width - kLeastPaneWidth - kSplitterWidth));
  MoveWindow(tree_.Window(), 0, top, splitX_, height, TRUE);
  const int listLeft = splitX_ + kSplitterWidth;
  MoveWindow(list_.Window(), listLeft, top, std::max(0, width - listLeft), height, TRUE);
}

// The gap between the panes moves with the mouse.
bool MainFrame::OnSplitter(UINT message, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      // A press outside the gap goes on to the default handling. Inside the gap the mouse is
      // captured, so the drag continues after the pointer leaves it.
      if (x < splitX_ || x >= splitX_ + kSplitterWidth) return false;
      dragging_ = true;
      SetCapture(window_);
      return true;
    case WM_MOUSEMOVE:
      if (!dragging_) return false;
      // The tree's width takes the pointer's x, and Layout clamps it to the allowed range.
      splitX_ = x;
      Layout();
      return true;
    case WM_LBUTTONUP:
      if (!dragging_) return false;
      dragging_ = false;
      ReleaseCapture();
      return true;
    default: return false;
  }
}

void MainFrame::SetPrompt(const wchar_t* text) {
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text));
}

void MainFrame::ShowTotals() {
  const std::wstring tree = WideFromUtf8(TreeTotalsText());
  const std::wstring selection = WideFromUtf8(SelectionTotalsText());
  SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(tree.c_str()));
  SendMessageW(status_, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(selection.c_str()));
  // The save buttons follow the same rules as the menu.
  SendMessageW(toolbar_, TB_ENABLEBUTTON, ID_SAVE_SELECTED, SaveSelectedEnabled(tree_.Table(), session.itemRoot));
  SendMessageW(toolbar_, TB_ENABLEBUTTON, ID_SAVE_ALL, SaveAllEnabled(tree_.Table(), session.itemRoot));
}

void MainFrame::ClearResults() {
  // The list holds NODE pointers, so it is emptied before the tree and its table drop the old
  // tree.
  list_.Clear();
  tree_.Rebuild(nullptr);
  RecomputeSelectionTotals(nullptr);
  ShowTotals();
}

void MainFrame::ShowResults() {
  tree_.Rebuild(session.itemRoot);
  RecomputeSelectionTotals(session.itemRoot);
  list_.ShowFolder(tree_.Table(), tree_.SelectedFolder());
  ShowTotals();
}

void MainFrame::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.hwndFrom == tree_.Window()) {
    switch (tree_.OnNotify(header, result)) {
      case FolderTreePane::Change::Checks:
        tree_.RefreshChecks();
        list_.RefreshChecks();
        ShowTotals();
        break;
      case FolderTreePane::Change::Selection: list_.ShowFolder(tree_.Table(), tree_.SelectedFolder()); break;
      default: break;
    }
    return;
  }
  if (header.hwndFrom == list_.Window()) {
    NODE* opened = nullptr;
    switch (list_.OnNotify(tree_.Table(), header, opened)) {
      case ContentsListPane::Change::Checks:
        tree_.RefreshChecks();
        list_.RefreshChecks();
        ShowTotals();
        break;
      // The list hands back a NODE, and the table turns it into a folder index. The tree makes the
      // items down to that folder and selects it, and its TVN_SELCHANGEDW then refills the list.
      case ContentsListPane::Change::OpenFolder: tree_.SelectFolder(tree_.Table().FindItem(opened)); break;
      default: break;
    }
  }
}

void MainFrame::EnableMenuCommands(HMENU menu) {
  // Save commands are grayed while a task runs, as well as when the check rules forbid saving.
  const bool idle = session.runFlag.load() == 0;
  const UINT selected = idle && SaveSelectedEnabled(tree_.Table(), session.itemRoot) ? MF_ENABLED : MF_GRAYED;
  const UINT all = idle && SaveAllEnabled(tree_.Table(), session.itemRoot) ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, ID_SAVE_SELECTED, MF_BYCOMMAND | selected);
  EnableMenuItem(menu, ID_SAVE_ALL, MF_BYCOMMAND | all);
}

void MainFrame::OnCommand(int id) {
  switch (id) {
    case ID_RUN_WIZARD: RunWizard(); break;
    case ID_SAVE_SELECTED: SaveFiles(false); break;
    case ID_SAVE_ALL: SaveFiles(true); break;
    case ID_ABOUT: ShowAbout(); break;
    case ID_EXIT: DestroyWindow(window_); break;
    default: break;
  }
}

LRESULT MainFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // splitX_ is in 96-dpi pixels up to here and in screen pixels afterwards.
      splitX_ = ScaledPixels(window_, splitX_);
      MakeChildren();
      return 0;
    case WM_DPICHANGED: {
      // Moved to a screen of another density: the size the system suggests.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: Layout(); return 0;
    case WM_SETCURSOR: {
      POINT point;
      GetCursorPos(&point);
      ScreenToClient(window_, &point);
      // The pointer becomes the two-way arrow only over the frame itself, not its children, and
      // only inside the gap.
      if (reinterpret_cast<HWND>(wParam) == window_ && point.x >= splitX_ && point.x < splitX_ + kSplitterWidth) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (OnSplitter(message, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      // The tree's handler may set result, for example TRUE for the space key. Other notifications
      // return 0.
      LRESULT result = 0;
      OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result);
      return result;
    }
    case WM_INITMENUPOPUP: EnableMenuCommands(reinterpret_cast<HMENU>(wParam)); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_RUN_ON_UI_THREAD: RunSentTask(lParam); return 0;
    case WM_DESTROY:
      // The list is cleared and the session stops pointing at the host before the message loop
      // ends.
      list_.Clear();
      session.host = nullptr;
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

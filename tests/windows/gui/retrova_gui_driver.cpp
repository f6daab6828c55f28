// Drives retrova.exe as a person would, through its windows and controls:
// the wizard for Deleted File Recovery on an image file picked with the Open
// dialog, the scan, the contents list, checking everything, saving it into a
// folder, and a second start that must be refused. Prints the contents
// list's rows and the save summary for the calling script to check.
// With a fourth argument, a picture of the screen at each page and dialog is
// saved in that folder as NN-name.bmp. A fifth, "format", runs Format
// Recovery with every file type instead; "format-stop" stops that search
// from the progress dialog and closes the program.
// usage: retrova_gui_driver RETROVA.EXE IMAGE SAVE_FOLDER [SCREENSHOT_FOLDER [format|format-stop]]
// Exit status 0 when every step went as expected, 1 otherwise.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "win32/resource_ids.h"

namespace {

constexpr DWORD kStepTimeout = 60000;
PROCESS_INFORMATION retrova{};
std::wstring screenshotFolder;
int screenshotCount = 0;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "retrova_gui_driver: %s\n", what);
  if (retrova.hProcess != nullptr) TerminateProcess(retrova.hProcess, 99);
  std::exit(1);
}

// Polls until found returns a window, or fails with what.
HWND WaitFor(const std::function<HWND()>& found, const char* what, DWORD timeout = kStepTimeout) {
  for (DWORD waited = 0; waited < timeout; waited += 100) {
    if (HWND window = found()) return window;
    if (WaitForSingleObject(retrova.hProcess, 0) == WAIT_OBJECT_0) Fail("retrova.exe ended early");
    Sleep(100);
  }
  Fail(what);
}

// The visible top-level window of retrova.exe with this title.
HWND TopWindow(const std::wstring& title) {
  struct Search {
    const std::wstring& title;
    HWND found;
  } search{title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        if (process == retrova.dwProcessId && IsWindowVisible(window) && s.title == text) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The whole screen as a 24-bit bitmap file, once the windows have been drawn:
// a message answered by retrova.exe's window thread means it has done the
// work before, and its windows paint as soon as it waits again.
void Screenshot(const wchar_t* name) {
  if (screenshotFolder.empty()) return;
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(FindWindowW(RETROVA_FRAME_CLASS, nullptr), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
  Sleep(700);
  HDC screen = GetDC(nullptr);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
  constexpr DWORD kHeaderBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  BITMAPFILEHEADER file{0x4D42, kHeaderBytes + imageBytes, 0, 0, kHeaderBytes};
  wchar_t path[MAX_PATH];
  swprintf(path, MAX_PATH, L"%ls\\%02d-%ls.bmp", screenshotFolder.c_str(), ++screenshotCount, name);
  if (FILE* out = _wfopen(path, L"wb")) {
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, imageBytes, 1, out);
    std::fclose(out);
  }
  SelectObject(memory, previous);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

void Click(HWND dialog, int control) {
  const LPARAM button = reinterpret_cast<LPARAM>(GetDlgItem(dialog, control));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), button);
}

// Texts of another process's controls are read through memory in it.
class RemoteBuffer {
 public:
  explicit RemoteBuffer(std::size_t size) : size_(size) {
    address_ = VirtualAllocEx(retrova.hProcess, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    if (address_ == nullptr) Fail("no memory in retrova.exe");
  }
  ~RemoteBuffer() { VirtualFreeEx(retrova.hProcess, address_, 0, MEM_RELEASE); }
  void* Address() const { return address_; }
  void Write(const void* data, std::size_t size, std::size_t offset = 0) {
    WriteProcessMemory(retrova.hProcess, static_cast<char*>(address_) + offset, data, size, nullptr);
  }
  void Read(void* data, std::size_t size, std::size_t offset = 0) const {
    ReadProcessMemory(retrova.hProcess, static_cast<char*>(address_) + offset, data, size, nullptr);
  }

 private:
  std::size_t size_;
  void* address_;
};

std::string Utf8(const wchar_t* text) {
  char out[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
  return out;
}

std::string CellText(HWND list, int row, int column) {
  constexpr int kChars = 512;
  RemoteBuffer remote(sizeof(LVITEMW) + kChars * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = column;
  item.cchTextMax = kChars;
  item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote.Address()) + sizeof(LVITEMW));
  remote.Write(&item, sizeof item);
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.Address()));
  wchar_t text[kChars] = {};
  remote.Read(text, sizeof text - sizeof(wchar_t), sizeof(LVITEMW));
  return Utf8(text);
}

int CheckImage(HWND list, int row) {
  return static_cast<int>((SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
}

// The text of a message box: its static controls.
std::string BoxText(HWND box) {
  std::string text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t type[32] = {};
        GetClassNameW(child, type, 32);
        wchar_t words[1024] = {};
        if (lstrcmpiW(type, L"Static") == 0 && GetWindowTextW(child, words, 1024) > 0) {
          *reinterpret_cast<std::string*>(data) += Utf8(words);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

void Start(const std::wstring& program, PROCESS_INFORMATION& started) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring line = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    Fail("retrova.exe did not start");
  }
}

HWND PageWith(HWND sheet, int control, const char* what) {
  return WaitFor([sheet, control] {
    HWND page = CurrentPage(sheet);
    return page != nullptr && GetDlgItem(page, control) != nullptr ? page : nullptr;
  }, what);
}

void WalkWizard(const std::wstring& image, bool format) {
  HWND sheet = WaitFor([] { return TopWindow(L"Quorvel Retrova Wizard"); }, "the wizard did not open");
  HWND typePage = CurrentPage(sheet);
  Screenshot(L"wizard-type-page");
  const int type = format ? IDC_TYPE_FORMAT : IDC_TYPE_DELETED;
  SendMessageW(GetDlgItem(typePage, type), BM_SETCHECK, BST_CHECKED, 0);
  Click(typePage, type);
  Sleep(200);
  Screenshot(format ? L"wizard-format-recovery" : L"wizard-deleted-file-recovery");
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND sourcePage = PageWith(sheet, IDC_SOURCE_LIST, "Next did not show the source page");
  HWND list = GetDlgItem(sourcePage, IDC_SOURCE_LIST);
  const LRESULT before = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  Screenshot(L"wizard-source-page");
  Click(sourcePage, IDC_SOURCE_IMAGE_BUTTON);
  HWND open = WaitFor([] { return TopWindow(L"Open Image File"); }, "the Open dialog did not open");
  Screenshot(L"open-image-file");
  // The file name box: a combo box in the Explorer-style dialog, an edit in the old one.
  HWND name = GetDlgItem(open, 0x47c);
  if (name == nullptr) name = GetDlgItem(open, 0x480);
  if (name == nullptr) Fail("the Open dialog has no file name box");
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(image.c_str()));
  PostMessageW(open, WM_COMMAND, IDOK, 0);
  WaitFor([list, before] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > before ? list : nullptr; },
          "the image file was not added to the source list");
  Screenshot(L"wizard-image-chosen");
  if (format) {
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    HWND typesPage = PageWith(sheet, IDC_SIG_LIST, "Next did not show the file-type page");
    Click(typesPage, IDC_SIG_SELECT_ALL);
    HWND types = GetDlgItem(typesPage, IDC_SIG_LIST);
    WaitFor([types] { return CheckImage(types, 0) == 2 ? types : nullptr; }, "Select All ticked no type");
    // Under Wine the new page's long list reaches the screen a while after it is filled.
    if (!screenshotFolder.empty()) Sleep(2500);
    Screenshot(L"wizard-file-types");
  }
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  WaitFor([] { return TopWindow(L"Quorvel Retrova Wizard") == nullptr ? GetDesktopWindow() : nullptr; },
          "the wizard did not finish");
}

HWND WaitForResults(HWND frame) {
  HWND tree = GetDlgItem(frame, IDC_FRAME_TREE);
  WaitFor([tree] {
    return TopWindow(L"Task Progress") == nullptr && SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 0 ? tree : nullptr;
  }, "the scan showed no results");
  return GetDlgItem(frame, IDC_FRAME_LIST);
}

void PrintRows(HWND list) {
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    std::printf("row: %s|%s|%s\n", CellText(list, row, 0).c_str(), CellText(list, row, 1).c_str(),
                CellText(list, row, 4).c_str());
  }
}

// Space on the tree's Root checks everything; the list shows it.
void CheckEverything(HWND frame, HWND list) {
  Screenshot(L"frame-results");
  PostMessageW(GetDlgItem(frame, IDC_FRAME_TREE), WM_KEYDOWN, VK_SPACE, 0);
  WaitFor([list] {
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      if (CheckImage(list, row) != 2) return static_cast<HWND>(nullptr);
    }
    return list;
  }, "Space on Root did not check every row");
  Screenshot(L"frame-all-checked");
}

HWND SaveDialogWith(HWND frame, const std::wstring& folder) {
  HWND dialog = TopWindow(L"Save Recovered Files");
  if (dialog == nullptr) {
    PostMessageW(frame, WM_COMMAND, ID_SAVE_SELECTED, 0);
    dialog = WaitFor([] { return TopWindow(L"Save Recovered Files"); }, "Save Selected Files showed no dialog");
  }
  SetDlgItemTextW(dialog, IDC_SAVE_FOLDER, folder.c_str());
  Screenshot(L"save-dialog");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return dialog;
}

void Save(HWND frame, const std::wstring& folder) {
  // A folder that does not exist is refused with a box, and the dialog stays.
  SaveDialogWith(frame, folder + L"\\missing");
  HWND refusal = WaitFor([] { return TopWindow(L"Error"); }, "a missing folder was not refused");
  std::printf("refused: %s\n", BoxText(refusal).c_str());
  Screenshot(L"save-refused");
  PostMessageW(refusal, WM_COMMAND, IDOK, 0);
  WaitFor([] { return TopWindow(L"Error") == nullptr ? GetDesktopWindow() : nullptr; }, "the refusal stayed open");
  SaveDialogWith(frame, folder);
  HWND summary = WaitFor([] { return TopWindow(L"Information"); }, "the save showed no summary");
  std::printf("summary: %s\n", BoxText(summary).c_str());
  Screenshot(L"save-summary");
  PostMessageW(summary, WM_COMMAND, IDNO, 0);
}

// A second start ends at once with status 1, leaving the first running.
bool SecondStartRefused(const std::wstring& program) {
  PROCESS_INFORMATION second{};
  Start(program, second);
  const bool ended = WaitForSingleObject(second.hProcess, 30000) == WAIT_OBJECT_0;
  DWORD status = 0;
  GetExitCodeProcess(second.hProcess, &status);
  if (!ended) TerminateProcess(second.hProcess, 99);
  CloseHandle(second.hThread);
  CloseHandle(second.hProcess);
  std::printf("second start: %s, status %lu\n", ended ? "ended" : "still running", status);
  return ended && status == 1 && WaitForSingleObject(retrova.hProcess, 0) == WAIT_TIMEOUT;
}

// Closes the frame as a person would; 0 when the program then ends with status 0.
int CloseTheFrame(HWND frame) {
  PostMessageW(frame, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(retrova.hProcess, 30000) != WAIT_OBJECT_0) Fail("retrova.exe did not end when closed");
  DWORD status = 1;
  GetExitCodeProcess(retrova.hProcess, &status);
  std::printf("exit status: %lu\n", status);
  return status == 0 ? 0 : 1;
}

// Stop in the progress dialog ends the search: the dialog closes and the
// frame shows what was found so far; the program then closes normally.
int StopTheSearch() {
  HWND progress = WaitFor([] { return TopWindow(L"Task Progress"); }, "the search showed no progress dialog");
  Screenshot(L"progress");
  Click(progress, IDC_PROGRESS_STOP);
  WaitFor([] { return TopWindow(L"Task Progress") == nullptr ? GetDesktopWindow() : nullptr; },
          "Stop did not end the search", 30000);
  HWND frame = WaitFor([] { return FindWindowW(RETROVA_FRAME_CLASS, nullptr); }, "no frame window");
  wchar_t prompt[256] = {};
  RemoteBuffer remote(sizeof prompt);
  SendMessageW(GetDlgItem(frame, IDC_FRAME_STATUS), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote.Address()));
  remote.Read(prompt, sizeof prompt - sizeof(wchar_t));
  std::printf("stopped: %s\n", Utf8(prompt).c_str());
  return CloseTheFrame(frame);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr,
                 "usage: retrova_gui_driver RETROVA.EXE IMAGE SAVE_FOLDER [SCREENSHOT_FOLDER [format|format-stop]]\n");
    return 2;
  }
  if (argc >= 5) screenshotFolder = argv[4];
  const std::wstring mode = argc == 6 ? argv[5] : L"";
  Start(argv[1], retrova);
  WalkWizard(argv[2], mode == L"format" || mode == L"format-stop");
  if (mode == L"format-stop") return StopTheSearch();
  HWND frame = WaitFor([] { return FindWindowW(RETROVA_FRAME_CLASS, nullptr); }, "no frame window");
  HWND list = WaitForResults(frame);
  PrintRows(list);
  CheckEverything(frame, list);
  Save(frame, argv[3]);
  if (!SecondStartRefused(argv[1])) Fail("a second start was not refused");
  PostMessageW(frame, WM_COMMAND, ID_ABOUT, 0);
  HWND about = WaitFor([] { return TopWindow(L"About Quorvel Retrova"); }, "About showed no dialog");
  Screenshot(L"about");
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  return CloseTheFrame(frame);
}

/*
 * Shows the modal save dialog with the number and size of the checked files. The folder can be
 * typed or picked with the folder picker. AskSaveFolder hands a SaveState to SaveProc through the
 * dialog's DWLP_USER slot. On OK, SaveProc writes the validated UTF-8 folder into that state.
 * AskSaveFolder returns the folder only when the dialog ended with IDOK. A refused folder keeps
 * the dialog open and puts the focus back on the folder box.
 */
#include "win32/save_dialog.h"

#include "engine/session/session.h"
#include "platform/destination_check.h"
#include "win32/folder_picker.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"

namespace {

struct SaveState {
  std::uint64_t files;
  std::uint64_t bytes;
  std::optional<std::string> folder;
};

std::wstring TypedFolder(HWND dialog) {
  const int length = GetWindowTextLengthW(GetDlgItem(dialog, IDC_SAVE_FOLDER));
  // One extra slot holds the terminator that GetDlgItemTextW writes, and the resize drops it. For
  // example, a 5-character path is read into 6 slots and comes back with length 5.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetDlgItemTextW(dialog, IDC_SAVE_FOLDER, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void Refuse(HWND dialog, const std::string& why) {
  MessageBoxW(dialog, WideFromUtf8(why).c_str(), L"Error", MB_OK | MB_ICONERROR);
  SetFocus(GetDlgItem(dialog, IDC_SAVE_FOLDER));
}

// The typed folder when it exists and saving there cannot touch the source.
std::optional<std::string> AcceptableFolder(HWND dialog) {
  const std::wstring folder = TypedFolder(dialog);
  // An empty box skips the file-system call and is refused like a missing folder. A path to a file
  // fails the directory-bit test.
  const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    Refuse(dialog, "Please choose an existing folder to save the files in.");
    return std::nullopt;
  }
  const std::string utf8 = Utf8FromWide(folder);
  // A returned text is the reason shown to the person, and the folder is refused.
  if (const std::optional<std::string> hazard = platform::DestinationHazard(utf8, SessionSourceIdentity())) {
    Refuse(dialog, *hazard);
    return std::nullopt;
  }
  return utf8;
}

INT_PTR CALLBACK SaveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER is zero until WM_INITDIALOG stores the pointer. The state is dereferenced only after
  // that store, in WM_INITDIALOG and WM_COMMAND.
  auto* state = reinterpret_cast<SaveState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<SaveState*>(lParam);
      const std::wstring needed = L"Selected: " + std::to_wstring(state->files) + L" files, " +
                                  std::to_wstring(state->bytes) + L" bytes";
      SetDlgItemTextW(dialog, IDC_SAVE_NEEDED, needed.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SAVE_BROWSE:
          if (const std::optional<std::wstring> picked = PickFolder(dialog, L"Save Recovered Files")) {
            SetDlgItemTextW(dialog, IDC_SAVE_FOLDER, picked->c_str());
          }
          return TRUE;
        case IDOK:
          state->folder = AcceptableFolder(dialog);
          // A refused folder leaves the dialog open so another one can be entered.
          if (state->folder) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

std::optional<std::string> AskSaveFolder(HWND owner, std::uint64_t selectedFiles, std::uint64_t selectedBytes) {
  SaveState state{selectedFiles, selectedBytes, std::nullopt};
  if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAVE), owner, SaveProc,
                      reinterpret_cast<LPARAM>(&state)) != IDOK) {
    return std::nullopt;
  }
  return state.folder;
}

/*
 * Asks for a replacement file name in a modal dialog. AskForNewName passes a NewNameState on its
 * stack as the dialog parameter, and NewNameProc keeps it in DWLP_USER. On OK the typed name is
 * checked and joined with the old name's extension into answer. Cancel leaves answer empty.
 */
#include "win32/new_name_dialog.h"

#include "frontend/new_name_rules.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"

namespace {

struct NewNameState {
  std::u16string oldName;
  std::optional<std::u16string> answer;
};

std::wstring TypedName(HWND dialog) {
  // One extra character holds the terminator. EM_LIMITTEXT at start already keeps the edit to
  // kNewNameMaxLength.
  wchar_t text[kNewNameMaxLength + 1] = {};
  GetDlgItemTextW(dialog, IDC_NEW_NAME_EDIT, text, kNewNameMaxLength + 1);
  return text;
}

// Whether the typed name can be taken; a forbidden character is explained.
bool Acceptable(HWND dialog, const std::wstring& typed) {
  // An empty name, or one with a space, is refused silently and the dialog stays open. Only a
  // forbidden character gets a message.
  if (typed.empty()) return false;
  if (HasForbiddenNameCharacter(Utf16FromWide(typed))) {
    MessageBoxW(dialog, WideFromUtf8(kNewNameForbiddenText).c_str(), L"Error", MB_OK | MB_ICONERROR);
    return false;
  }
  return typed.find(L' ') == std::wstring::npos;
}

INT_PTR CALLBACK NewNameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // This is null for messages before WM_INITDIALOG. Only WM_COMMAND, which comes after it,
  // dereferences it.
  auto* state = reinterpret_cast<NewNameState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<NewNameState*>(lParam);
      const std::wstring prompt = WideFromUtf16(state->oldName) + L"\n" + WideFromUtf8(kNewNamePrompt);
      SetDlgItemTextW(dialog, IDC_NEW_NAME_PROMPT, prompt.c_str());
      SendDlgItemMessageW(dialog, IDC_NEW_NAME_EDIT, EM_LIMITTEXT, kNewNameMaxLength, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const std::wstring typed = TypedName(dialog);
        if (!Acceptable(dialog, typed)) return TRUE;
        state->answer = NameWithOldExtension(Utf16FromWide(typed), state->oldName);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<std::u16string> AskForNewName(HWND owner, const std::u16string& oldName) {
  NewNameState state{oldName, std::nullopt};
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NEW_NAME), owner, NewNameProc,
                  reinterpret_cast<LPARAM>(&state));
  return state.answer;
}

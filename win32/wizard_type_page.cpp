// The wizard's first page: the recovery type, with what each one does.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include "frontend/wizard_texts.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/wizard_state.h"

namespace {

// Joins the header and each line into one string with CRLF breaks, putting a bullet before lines
// marked as such, and converts the UTF-8 result to UTF-16 for the edit control.
std::wstring DescriptionText(const Description& description) {
  std::string text = description.header;
  for (const DescriptionLine& line : description.lines) {
    text += "\r\n";
    if (line.bullet) text += "\u2022 ";
    text += line.text;
  }
  return WideFromUtf8(text);
}

void ShowMode(HWND page, WizardState& state) {
  SetDlgItemTextW(page, IDC_TYPE_DESCRIPTION, DescriptionText(ModeDescription(state.mode)).c_str());
  // Next stays disabled while mode is 0, so the user cannot leave this page until a type is
  // chosen.
  PropSheet_SetWizButtons(GetParent(page), state.mode != 0 ? PSWIZB_NEXT : 0);
}

}  // namespace

INT_PTR CALLBACK WizardTypePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is stored at WM_INITDIALOG and read back here for every later message.
  auto* state = reinterpret_cast<WizardState*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<WizardState*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      for (int mode = 1; mode <= 4; ++mode) {
        // Relies on the four type buttons having consecutive IDs starting at IDC_TYPE_DELETED.
        SetDlgItemTextW(page, IDC_TYPE_DELETED + mode - 1, WideFromUtf8(kRecoveryTypeNames[mode - 1]).c_str());
      }
      // The search of whole disks and the imaging come to this program later.
      for (int id : {IDC_TYPE_ADVANCED, IDC_TYPE_IMAGE}) EnableWindow(GetDlgItem(page, id), FALSE);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= IDC_TYPE_DELETED && LOWORD(wParam) <= IDC_TYPE_IMAGE) {
        // Maps the button ID to a mode, so IDC_TYPE_DELETED gives 1 and IDC_TYPE_IMAGE gives 4.
        state->mode = LOWORD(wParam) - IDC_TYPE_DELETED + 1;
        ShowMode(page, *state);
      }
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE) {
        // Reapplies the description and buttons whenever the page is shown again, such as after
        // Back.
        ShowMode(page, *state);
        // Returning 0 through DWLP_MSGRESULT accepts the activation.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

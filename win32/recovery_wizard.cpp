/*
 * Runs a three-page recovery wizard as a modal property sheet and returns the choices made in it.
 * All three pages share one WizardState that lives on this function's stack. Each page procedure
 * gets the address of that state from its PROPSHEETPAGEW lParam during WM_INITDIALOG. The function
 * returns the state only when a Finish handler has set it to finished.
 */
#include "win32/recovery_wizard.h"

#include <commctrl.h>
#include <prsht.h>

#include "win32/resource_ids.h"

namespace {

PROPSHEETPAGEW Page(int dialog, DLGPROC procedure, WizardState& state) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  page.hInstance = GetModuleHandleW(nullptr);
  page.pszTemplate = MAKEINTRESOURCEW(dialog);
  page.pfnDlgProc = procedure;
  page.pszTitle = kWizardTitle;
  // Each page procedure reads this pointer back. It stays valid because PropertySheetW does not
  // return until the wizard closes.
  page.lParam = reinterpret_cast<LPARAM>(&state);
  return page;
}

}  // namespace

std::optional<WizardState> RunRecoveryWizard(HWND owner) {
  WizardState state;
  PROPSHEETPAGEW pages[] = {Page(IDD_WIZARD_TYPE, WizardTypePageProc, state),
                            Page(IDD_WIZARD_SOURCE, WizardSourcePageProc, state),
                            Page(IDD_WIZARD_SIGNATURES, WizardSignaturesPageProc, state)};
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  sheet.hwndParent = owner;
  sheet.hInstance = GetModuleHandleW(nullptr);
  sheet.pszCaption = kWizardTitle;
  sheet.nPages = static_cast<UINT>(std::size(pages));
  sheet.ppsp = pages;
  PropertySheetW(&sheet);
  // Whether the wizard completed comes from the state the Finish handlers set, not from
  // PropertySheetW's return value.
  if (!state.finished) return std::nullopt;
  return state;
}

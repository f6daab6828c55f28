// The wizard's file-type page for Format Recovery: the catalogue's types
// with check boxes, filtered by category, and the File Size given to a found
// file whose end cannot be told. Finish keeps the ticked types for the search.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session.h"
#include "frontend/file_type_texts.h"
#include "win32/dpi.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/wizard_state.h"

namespace {

// Initialise adds these to the unit box in this order, so a box index is also an index into this
// array.
constexpr const wchar_t* kUnits[] = {L"KB", L"MB", L"GB"};

// Whether the list is being filled: its check-box reports are not the person's.
bool filling = false;

// CB_GETCURSEL gives a negative value when nothing is chosen, as before FillCategories first runs.
// That case counts as all categories.
std::string ChosenCategory(HWND page) {
  HWND box = GetDlgItem(page, IDC_SIG_CATEGORY);
  const int chosen = static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
  if (chosen < 0) return kAllCategories;
  wchar_t text[64] = {};
  SendMessageW(box, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
  return Utf8FromWide(text);
}

// A record shows under the all-categories entry, or when its category text equals the filter
// exactly.
bool Shown(const FILESIGNATURE& record, const std::string& filter) {
  return filter == kAllCategories || FieldText(record.category) == filter;
}

std::string SizeText(HWND page) {
  wchar_t size[16] = {};
  GetDlgItemTextW(page, IDC_SIG_SIZE, size, 16);
  return Utf8FromWide(size);
}

std::string UnitText(HWND page) {
  const int unit = static_cast<int>(SendDlgItemMessageW(page, IDC_SIG_UNIT, CB_GETCURSEL, 0, 0));
  // A missing unit selection falls back to the first unit.
  return Utf8FromWide(kUnits[unit < 0 ? 0 : unit]);
}

// The size is recomputed from the controls on every call, so it always matches what is typed and
// chosen.
std::uint64_t SizeInBytes(HWND page) { return FileSizeInBytes(SizeText(page), UnitText(page)); }

std::size_t SelectedCount() {
  std::size_t count = 0;
  // The count covers the whole catalogue, not just the rows the current category shows.
  for (const FILESIGNATURE& record : session.signatureList) count += record.selected == 1 ? 1 : 0;
  return count;
}

void UpdateFinish(HWND page) {
  const std::uint64_t bytes = SizeInBytes(page);
  // Finish is enabled only when the size is between 1 and kLargestFileSize bytes and at least one
  // type is ticked in any category. Back stays available either way.
  const bool ready = bytes >= 1 && bytes <= kLargestFileSize && SelectedCount() > 0;
  PropSheet_SetWizButtons(GetParent(page), PSWIZB_BACK | (ready ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH));
  const std::string text = SearchedTypesText(SelectedCount(), session.signatureList.size(), ChosenCategory(page));
  SetDlgItemTextW(page, IDC_SIG_SEARCHED, WideFromUtf8(text).c_str());
}

// Rebuilds the list for the current category from session.signatureList. Each row's lParam keeps
// the record's index in that list. Inserting rows and setting check states raises LVN_ITEMCHANGED.
// The filling flag makes OnCheckChanged ignore those notices, so it does not write them back into
// the records.
void FillList(HWND page) {
  HWND list = GetDlgItem(page, IDC_SIG_LIST);
  const std::string filter = ChosenCategory(page);
  filling = true;
  ListView_DeleteAllItems(list);
  for (std::size_t index = 0; index < session.signatureList.size(); ++index) {
    const FILESIGNATURE& record = session.signatureList[index];
    if (!Shown(record, filter)) continue;
    const std::wstring name = WideFromUtf8(FieldText(record.typeName));
    const std::wstring extension = WideFromUtf8(FieldText(record.extension));
    const std::wstring category = WideFromUtf8(FieldText(record.category));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // Appending at the current count keeps the rows in catalogue order.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<wchar_t*>(name.c_str());
    item.lParam = static_cast<LPARAM>(index);
    const int row = ListView_InsertItem(list, &item);
    ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(extension.c_str()));
    ListView_SetItemText(list, row, 2, const_cast<wchar_t*>(category.c_str()));
    // The check box mirrors record.selected, which stays the source of truth across category
    // switches.
    ListView_SetCheckState(list, row, record.selected == 1);
  }
  filling = false;
}

// The categories of the catalogue; the one chosen before stays chosen.
void FillCategories(HWND page) {
  HWND box = GetDlgItem(page, IDC_SIG_CATEGORY);
  // The current choice is read before the box is cleared, so it can be reselected by its text
  // afterwards.
  const std::string chosen = ChosenCategory(page);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  int select = 0;
  for (const std::string& category : FileTypeCategories(session.signatureList)) {
    const std::wstring text = WideFromUtf8(category);
    const int at = static_cast<int>(SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // select starts at 0, so the all-categories entry is taken when nothing was matched before it.
    // An exact match of the earlier choice also sets it. With neither, the first entry is chosen.
    if (category == chosen || (category == kAllCategories && select == 0)) select = at;
  }
  SendMessageW(box, CB_SETCURSEL, select, 0);
}

// Select All and Deselect All change only the types the current category shows, and ticks in other
// categories stay. The records change first and the list is rebuilt from them.
void SelectShown(HWND page, bool select) {
  const std::string filter = ChosenCategory(page);
  for (FILESIGNATURE& record : session.signatureList) {
    if (Shown(record, filter)) record.selected = select ? 1 : 0;
  }
  FillList(page);
  UpdateFinish(page);
}

// A check-box toggle shows up as a change of the state image. Selection or focus changes alone
// leave that bit unchanged and are ignored.
void OnCheckChanged(HWND page, const NMLISTVIEW& changed) {
  const bool checkChanged = (changed.uChanged & LVIF_STATE) != 0 &&
                            ((changed.uNewState ^ changed.uOldState) & LVIS_STATEIMAGEMASK) != 0;
  if (filling || !checkChanged || changed.iItem < 0) return;
  HWND list = GetDlgItem(page, IDC_SIG_LIST);
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = changed.iItem;
  // The index check keeps a stray lParam from addressing past the catalogue.
  if (!ListView_GetItem(list, &item) || static_cast<std::size_t>(item.lParam) >= session.signatureList.size()) return;
  // The row's lParam, not its position, picks the record. With a filter, row 0 may be record 12.
  session.signatureList[item.lParam].selected = ListView_GetCheckState(list, changed.iItem) ? 1 : 0;
  UpdateFinish(page);
}

// Finish: the ticked types with the File Size become the search's list.
bool Accept(HWND page) {
  const std::uint64_t bytes = SizeInBytes(page);
  // The range is checked again here with an explanation. Returning false makes the page procedure
  // keep the wizard open.
  if (bytes < 1 || bytes > kLargestFileSize) {
    MessageBoxW(GetParent(page), WideFromUtf8(kFileSizeRangeText).c_str(), L"Error", MB_OK | MB_ICONERROR);
    return false;
  }
  // Finish is refused without a message when no type is ticked.
  if (SelectedCount() == 0) return false;
  std::uint32_t count = 0;
  // The whole catalogue list is replaced by what BuildSelectedSignatures returns for the ticked
  // types and the File Size.
  session.signatureList = BuildSelectedSignatures(session.signatureList, SizeText(page), UnitText(page), count);
  return true;
}

void Initialise(HWND page) {
  HWND list = GetDlgItem(page, IDC_SIG_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const struct {
    const wchar_t* title;
    int width;
  } columns[] = {{L"Name", 220}, {L"Extension", 90}, {L"Category", 110}};
  for (int index = 0; index < 3; ++index) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(columns[index].title);
    // Column widths pass through ScaledPixels for the list's display.
    column.cx = ScaledPixels(list, columns[index].width);
    ListView_InsertColumn(list, index, &column);
  }
  for (const wchar_t* unit : kUnits) {
    SendDlgItemMessageW(page, IDC_SIG_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
  }
  SendDlgItemMessageW(page, IDC_SIG_UNIT, CB_SETCURSEL, 0, 0);
  // At most 7 characters can be typed into the size box, and it starts at 1 with the first unit.
  SendDlgItemMessageW(page, IDC_SIG_SIZE, EM_LIMITTEXT, 7, 0);
  SetDlgItemTextW(page, IDC_SIG_SIZE, L"1");
}

}  // namespace

INT_PTR CALLBACK WizardSignaturesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is null before WM_INITDIALOG stores it. It is used only in PSN_WIZFINISH.
  auto* state = reinterpret_cast<WizardState*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // The page's lParam is the WizardState address that RunRecoveryWizard put there.
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
      Initialise(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SIG_SELECT_ALL: SelectShown(page, true); return TRUE;
        case IDC_SIG_DESELECT_ALL: SelectShown(page, false); return TRUE;
        case IDC_SIG_CATEGORY:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            FillList(page);
            UpdateFinish(page);
          }
          return TRUE;
        case IDC_SIG_UNIT:
          if (HIWORD(wParam) == CBN_SELCHANGE) UpdateFinish(page);
          return TRUE;
        case IDC_SIG_SIZE:
          if (HIWORD(wParam) == EN_CHANGE) UpdateFinish(page);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      switch (header->code) {
        // Categories and rows are rebuilt on every entry to the page, because the source page
        // reloads the catalogue on each Next. A result of 0 accepts the activation.
        case PSN_SETACTIVE:
          FillCategories(page);
          FillList(page);
          UpdateFinish(page);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_WIZFINISH:
          state->finished = Accept(page);
          // 0 lets the sheet close, and non-zero keeps the wizard open on this page.
          SetWindowLongPtrW(page, DWLP_MSGRESULT, state->finished ? 0 : 1);
          return TRUE;
        // Check-box changes in the list arrive here as list-view notifications.
        case LVN_ITEMCHANGED: OnCheckChanged(page, *reinterpret_cast<const NMLISTVIEW*>(lParam)); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

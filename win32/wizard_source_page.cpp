// The wizard's source page: the machine's volumes (from drive discovery) and
// image files picked with the Open dialog. Finish opens the chosen source;
// the wizard stays when it cannot be opened.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/source_open.h"
#include "engine/volume/drive_discovery.h"
#include "engine/volume/volume_info.h"
#include "frontend/wizard_texts.h"
#include "win32/dpi.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/wizard_state.h"

namespace {

// The width given here passes through ScaledPixels before the column is inserted.
void AddColumn(HWND list, int index, const wchar_t* title, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<wchar_t*>(title);
  column.cx = ScaledPixels(list, width);
  ListView_InsertColumn(list, index, &column);
}

void AddRow(HWND list, const std::wstring& name, const std::wstring& kind, const std::wstring& detail) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = ListView_GetItemCount(list);
  item.pszText = const_cast<wchar_t*>(name.c_str());
  const int row = ListView_InsertItem(list, &item);
  ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(kind.c_str()));
  ListView_SetItemText(list, row, 2, const_cast<wchar_t*>(detail.c_str()));
}

// Volumes are listed first, then image files in the order they were added. OpenChosen and
// AddImageFile rely on this order. A row below volumes.size() is a volume, and any later row is
// imageFiles[row - volumes.size()].
void FillList(HWND page, WizardState& state) {
  HWND list = GetDlgItem(page, IDC_SOURCE_LIST);
  ListView_DeleteAllItems(list);
  for (const PARTITIONLOGICALVOLUMES& volume : state.drives.volumes) {
    AddRow(list, WideFromUtf16(volume.name), WideFromUtf16(volume.fileSystem), WideFromUtf16(volume.volumeName));
  }
  for (const std::wstring& image : state.imageFiles) AddRow(list, image, L"Image File", L"");
}

// Drive discovery runs once per wizard, on the first activation. Returning to the page keeps the
// list, including any image files added. The wait cursor shows while discovery runs.
void LoadDrives(HWND page, WizardState& state) {
  if (state.drivesLoaded) return;
  state.drivesLoaded = true;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  DiscoverDrives(state.drives);
  SetCursor(previous);
  FillList(page, state);
}

// The result is -1 when no row is selected.
int Selected(HWND page) { return ListView_GetNextItem(GetDlgItem(page, IDC_SOURCE_LIST), -1, LVNI_SELECTED); }

// Deleted File Recovery finishes here; Format Recovery goes on to the file types.
void ShowButtons(HWND page, const WizardState& state) {
  const bool chosen = Selected(page) >= 0;
  // Without a selection, Finish shows disabled, while Next is left out of the buttons entirely.
  if (state.mode == 1) {
    PropSheet_SetWizButtons(GetParent(page), PSWIZB_BACK | (chosen ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH));
  } else {
    PropSheet_SetWizButtons(GetParent(page), PSWIZB_BACK | (chosen ? PSWIZB_NEXT : 0));
  }
}

void Select(HWND page, int row) {
  HWND list = GetDlgItem(page, IDC_SOURCE_LIST);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, row, FALSE);
}

void AddImageFile(HWND page, WizardState& state) {
  wchar_t path[32768] = {};
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = GetParent(page);
  open.lpstrFilter = L"Image Files (*.img;*.ima;*.dd;*.raw;*.bin;*.iso)\0*.img;*.ima;*.dd;*.raw;*.bin;*.iso\0"
                     L"All Files (*.*)\0*.*\0";
  open.lpstrFile = path;
  // The buffer's capacity goes to the dialog as nMaxFile, so the chosen path cannot overrun it.
  open.nMaxFile = static_cast<DWORD>(std::size(path));
  open.lpstrTitle = L"Open Image File";
  open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancelling the Open dialog adds nothing and leaves the list unchanged.
  if (!GetOpenFileNameW(&open)) return;
  state.imageFiles.emplace_back(path);
  FillList(page, state);
  // The new image is the last row. For example, 3 volumes and 2 images select row 3 + 2 - 1 = 4.
  Select(page, static_cast<int>(state.drives.volumes.size() + state.imageFiles.size() - 1));
}

// Opens the chosen source as the session's; explains a source that opened
// but holds nothing to scan (the engine has told why one did not open at all).
bool OpenChosen(HWND page, WizardState& state) {
  const int row = Selected(page);
  if (row < 0) return false;
  // Any source opened before, for instance on an earlier Next, is reset before the new one is
  // opened.
  ResetEngine();
  const std::size_t volumes = state.drives.volumes.size();
  const bool image = static_cast<std::size_t>(row) >= volumes;
  int opened = 0;
  if (image) {
    state.sourceName = state.imageFiles[row - volumes];
    opened = OpenSource(0, SOURCE_IMAGE_FILE, Utf16FromWide(state.sourceName));
  } else {
    const PARTITIONLOGICALVOLUMES& volume = state.drives.volumes[row];
    state.sourceName = WideFromUtf16(volume.name);
    // The first character of the volume name is passed as the drive letter, or '?' when the name
    // is empty.
    const char16_t letter = volume.name.empty() ? u'?' : volume.name.front();
    opened = OpenSource(letter, SOURCE_LOGICAL_DRIVE, Utf16FromWide(WideFromUtf8(volume.devicePath)));
  }
  // OpenSource returning 1 is success. Any other value falls through to the cleanup below.
  if (opened == 1) return true;
  // A device that opened but did not yield a usable source gets this message.
  if (session.device.IsOpen()) {
    MessageBoxW(GetParent(page), WideFromUtf8(image ? kImageOpenFailed : kLogicalOpenFailed).c_str(), L"Error",
                MB_OK | MB_ICONERROR);
  }
  // A failed open is reset so that no half-opened source stays in the session.
  ResetEngine();
  return false;
}

// The catalogue of file types, read afresh for the file-type page.
bool LoadCatalogue(HWND page) {
  // The old list is freed only after the catalogue has opened, so a failure here leaves the
  // previous list in place.
  if (OpenSignatureCatalogue() != 1) {
    MessageBoxW(GetParent(page), L"Failed to retrieve signatures information", L"Error", MB_OK | MB_ICONERROR);
    return false;
  }
  FreeSignatureList();
  LoadSignatureCatalogue();
  // session.catalogue is cleared after the list is reloaded, so nothing built from the old list is
  // kept.
  session.catalogue.reset();
  return true;
}

void Initialise(HWND page) {
  HWND list = GetDlgItem(page, IDC_SOURCE_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  AddColumn(list, 0, L"Drive", 250);
  AddColumn(list, 1, L"File System", 90);
  AddColumn(list, 2, L"Volume Name", 120);
}

}  // namespace

INT_PTR CALLBACK WizardSourcePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is null until WM_INITDIALOG stores it from the page's lParam.
  auto* state = reinterpret_cast<WizardState*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<WizardState*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      Initialise(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SOURCE_IMAGE_BUTTON && HIWORD(wParam) == BN_CLICKED) AddImageFile(page, *state);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      switch (header->code) {
        case PSN_SETACTIVE:
          // Drives load on the page's first activation rather than at WM_INITDIALOG, so the wait
          // cursor shows only once the page is reached.
          LoadDrives(page, *state);
          ShowButtons(page, *state);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_WIZFINISH:
          // Non-zero keeps the wizard open.
          state->finished = OpenChosen(page, *state);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, state->finished ? 0 : 1);
          return TRUE;
        case PSN_WIZNEXT:
          // -1 stays on this page.
          SetWindowLongPtrW(page, DWLP_MSGRESULT, OpenChosen(page, *state) && LoadCatalogue(page) ? 0 : -1);
          return TRUE;
        // Every change in the list, including selection, re-evaluates which buttons are shown.
        case LVN_ITEMCHANGED: ShowButtons(page, *state); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

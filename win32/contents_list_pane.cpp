/*
 * Shows the children of one folder node in a report list view with check boxes, and turns the
 * view's notifications into changes for the caller. Rows hold NODE pointers in chain order until a
 * column click sorts them. Cell text is supplied on request, and the recoverability column is
 * judged lazily and cached for the shown folder. settingChecks_ marks the pane's own check-state
 * writes, so only user clicks reach CheckListItem.
 */
#include "win32/contents_list_pane.h"

#include "engine/session/session.h"
#include "frontend/check_logic.h"
#include "frontend/contents_columns.h"
#include "win32/dpi.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"

namespace {

// ScaledPixels converts these widths to the window's DPI.
constexpr int kColumnWidths[CONTENTS_COLUMN_COUNT] = {220, 100, 140, 100, 110};  // at 96 dots per inch

// Case-blind, as Explorer orders names; ties broken by the code units.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  const int order = CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                                         reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
  // Example: "A" and "a" compare equal case-blind, and then the code units put "A" (0x41) first.
  return a < b;
}

}  // namespace

void ContentsListPane::Create(HWND parent) {
  // Rows are inserted with LPSTR_TEXTCALLBACKW in FillRows, so their text is asked for through
  // LVN_GETDISPINFOW.
  window_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(IDC_FRAME_LIST), GetModuleHandleW(nullptr), nullptr);
  ListView_SetExtendedListViewStyle(window_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int column = 0; column < CONTENTS_COLUMN_COUNT; ++column) {
    const std::wstring title = WideFromUtf8(kContentsColumnTitles[column]);
    LVCOLUMNW data{};
    data.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    data.fmt = ContentsColumnIsText(column) ? LVCFMT_LEFT : LVCFMT_RIGHT;
    data.cx = ScaledPixels(window_, kColumnWidths[column]);
    data.pszText = const_cast<wchar_t*>(title.c_str());
    ListView_InsertColumn(window_, column, &data);
  }
}

void ContentsListPane::Clear() {
  folder_ = NO_FOLDER_ITEM;
  rows_.clear();
  intactness_.clear();
  ListView_DeleteAllItems(window_);
}

void ContentsListPane::ShowFolder(const FolderTable& table, std::uint32_t folder) {
  Clear();
  // An out-of-range folder leaves the pane empty, with folder_ at NO_FOLDER_ITEM.
  if (folder >= table.Size()) return;
  folder_ = folder;
  for (NODE* node = table.Node(folder)->child; node != nullptr; node = node->next) rows_.push_back(node);
  // A new folder shows its rows in chain order.
  sortedColumn_ = -1;
  FillRows();
}

void ContentsListPane::FillRows() {
  // Inserting items and setting their check state send LVN_ITEMCHANGED. This flag makes OnNotify
  // ignore those notifications.
  settingChecks_ = true;
  ListView_DeleteAllItems(window_);
  ListView_SetItemCount(window_, static_cast<int>(rows_.size()));
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(row);
    item.pszText = LPSTR_TEXTCALLBACKW;
    // Each item carries its node pointer in lParam.
    item.lParam = reinterpret_cast<LPARAM>(rows_[row]);
    ListView_InsertItem(window_, &item);
    ListView_SetCheckState(window_, static_cast<int>(row), rows_[row]->checked != 0);
  }
  settingChecks_ = false;
}

void ContentsListPane::RefreshChecks() {
  settingChecks_ = true;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const bool checked = rows_[row]->checked != 0;
    // Only rows whose state differs are written, so unchanged rows send no notifications.
    if ((ListView_GetCheckState(window_, static_cast<int>(row)) != 0) != checked) {
      ListView_SetCheckState(window_, static_cast<int>(row), checked);
    }
  }
  settingChecks_ = false;
}

// Judged once per shown folder, and only while no operation reads the source.
DataIntactness ContentsListPane::Intactness(const NODE& node) {
  if (node.IsLive() || node.IsFolder() || node.carvedOrigin != ORIGIN_FILE_SYSTEM) return DATA_NOT_JUDGED;
  const auto known = intactness_.find(&node);
  if (known != intactness_.end()) return known->second;
  // A result is not cached while the source is being read, so a later request judges the node
  // then.
  if (session.runFlag.load() != 0) return DATA_NOT_JUDGED;
  const DataIntactness judged = JudgeDataIntact(node);
  // The cache is keyed by node address, and Clear empties it whenever another folder is shown.
  intactness_.emplace(&node, judged);
  return judged;
}

void ContentsListPane::Sort(int column) {
  // Clicking the sorted column again flips the direction, while any other column starts ascending.
  ascending_ = column == sortedColumn_ ? !ascending_ : true;
  sortedColumn_ = column;
  SortContentsRows(rows_, column, ascending_, NameLess, [this](const NODE& node) { return Intactness(node); });
  FillRows();
}

ContentsListPane::Change ContentsListPane::OnNotify(FolderTable& table, const NMHDR& header, NODE*& opened) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
      if ((info.item.mask & LVIF_TEXT) == 0 || info.item.iItem < 0 ||
          static_cast<std::size_t>(info.item.iItem) >= rows_.size()) {
        return Change::None;
      }
      const NODE& node = *rows_[info.item.iItem];
      const int column = info.item.iSubItem;
      const DataIntactness intactness = column == COLUMN_RECOVERABILITY ? Intactness(node) : DATA_NOT_JUDGED;
      // Kept in a member because the list view reads the pointer after this handler returns.
      cellText_ = WideFromUtf8(ContentsCellText(node, column, intactness));
      info.item.pszText = const_cast<wchar_t*>(cellText_.c_str());
      return Change::None;
    }
    case LVN_COLUMNCLICK: Sort(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem); return Change::None;
    case LVN_ITEMCHANGED: {
      const auto& changed = reinterpret_cast<const NMLISTVIEW&>(header);
      // The check box lives in the state image bits, so only changes in those bits count as a
      // click.
      const bool checkChanged = (changed.uChanged & LVIF_STATE) != 0 &&
                                ((changed.uNewState ^ changed.uOldState) & LVIS_STATEIMAGEMASK) != 0;
      const bool inRows = changed.iItem >= 0 && static_cast<std::size_t>(changed.iItem) < rows_.size();
      if (settingChecks_ || !checkChanged || !inRows) {
        return Change::None;
      }
      // Returns Checks so the caller can refresh whatever depends on the check states.
      CheckListItem(table, folder_, rows_[changed.iItem]);
      return Change::Checks;
    }
    case NM_DBLCLK: {
      const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
      // Only folder rows open; a double click on any other row does nothing.
      if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || !rows_[row]->IsFolder()) return Change::None;
      opened = rows_[row];
      return Change::OpenFolder;
    }
    default: return Change::None;
  }
}

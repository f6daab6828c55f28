/*
 * Fills a tree-view control lazily from a FolderTable. Rebuild resets the table and the per-folder
 * item and made-children arrays, then makes Root and its direct children. Deeper items are made by
 * InsertChildren when a folder is expanded or when SelectFolder walks down to it. Each item keeps
 * its folder index in lParam, which FolderOf reads back, and its state image comes from the
 * table's Image. A check toggled through CheckTreeItem therefore shows only after RefreshChecks
 * repaints every made item, which OnNotify leaves to its caller.
 */
#include "win32/folder_tree_pane.h"

#include <windowsx.h>

#include "frontend/check_logic.h"
#include "win32/check_images.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"

void FolderTreePane::Create(HWND parent) {
  window_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(IDC_FRAME_TREE), GetModuleHandleW(nullptr),
                            nullptr);
  TreeView_SetImageList(window_, MakeCheckImages(window_), TVSIL_STATE);
}

// Root is labelled literally rather than from a node name. cChildren is 1 for any folder with
// children, so the expand button shows before those children are made.
HTREEITEM FolderTreePane::Insert(HTREEITEM parent, std::uint32_t folder) {
  const NODE* node = table_.Node(folder);
  const std::wstring name = folder == ROOT_ITEM ? std::wstring(L"Root") : WideFromUtf16(node->name);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  insert.item.pszText = const_cast<wchar_t*>(name.c_str());
  insert.item.lParam = static_cast<LPARAM>(folder);
  insert.item.state = INDEXTOSTATEIMAGEMASK(table_.Image(folder));
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  insert.item.cChildren = table_.ChildCount(folder) > 0 ? 1 : 0;
  HTREEITEM item = TreeView_InsertItem(window_, &insert);
  items_[folder] = item;
  return item;
}

void FolderTreePane::InsertChildren(std::uint32_t folder) {
  // Stops the same children from being made twice, which would duplicate items when a folder is
  // expanded again or reached through SelectFolder.
  if (childrenMade_[folder]) return;
  childrenMade_[folder] = true;
  for (std::uint32_t row = 0; row < table_.ChildCount(folder); ++row) Insert(items_[folder], table_.Child(folder, row));
}

void FolderTreePane::Rebuild(NODE* root) {
  TreeView_DeleteAllItems(window_);
  table_.Rebuild(root);
  items_.assign(table_.Size(), nullptr);
  childrenMade_.assign(table_.Size(), false);
  // With a null root the arrays stay empty, so OnNotify returns None and SelectFolder rejects
  // every index.
  if (table_.Empty()) return;
  HTREEITEM rootItem = Insert(TVI_ROOT, ROOT_ITEM);
  InsertChildren(ROOT_ITEM);
  TreeView_Expand(window_, rootItem, TVE_EXPAND);
  TreeView_SelectItem(window_, rootItem);
}

void FolderTreePane::RefreshChecks() {
  for (std::uint32_t folder = 0; folder < items_.size(); ++folder) {
    if (items_[folder] != nullptr) {
      TreeView_SetItemState(window_, items_[folder], INDEXTOSTATEIMAGEMASK(table_.Image(folder)), TVIS_STATEIMAGEMASK);
    }
  }
}

std::uint32_t FolderTreePane::FolderOf(HTREEITEM item) const {
  TVITEMW data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  // A null handle or a failed query falls back to ROOT_ITEM rather than an unset index.
  if (item == nullptr || !TreeView_GetItem(window_, &data)) return ROOT_ITEM;
  return static_cast<std::uint32_t>(data.lParam);
}

std::uint32_t FolderTreePane::SelectedFolder() const { return FolderOf(TreeView_GetSelection(window_)); }

void FolderTreePane::SelectFolder(std::uint32_t folder) {
  if (folder >= items_.size()) return;
  std::vector<std::uint32_t> way;
  // Collects folder and its ancestors up to NO_FOLDER_ITEM, then walks them from the top so each
  // parent's children exist before the next item is needed. For Root, A, B it makes and expands
  // the children of Root and of A, then selects B.
  for (std::uint32_t up = folder; up != NO_FOLDER_ITEM; up = table_.Parent(up)) way.push_back(up);
  for (auto it = way.rbegin(); it != way.rend(); ++it) {
    if (*it != folder) {
      InsertChildren(*it);
      TreeView_Expand(window_, items_[*it], TVE_EXPAND);
    }
  }
  TreeView_SelectItem(window_, items_[folder]);
}

void FolderTreePane::ToggleCheck(HTREEITEM item) { CheckTreeItem(table_, FolderOf(item)); }

FolderTreePane::Change FolderTreePane::OnNotify(const NMHDR& header, LRESULT& result) {
  if (table_.Empty()) return Change::None;
  switch (header.code) {
    case TVN_ITEMEXPANDINGW: {
      const auto& expanding = reinterpret_cast<const NMTREEVIEWW&>(header);
      if (expanding.action & TVE_EXPAND) InsertChildren(static_cast<std::uint32_t>(expanding.itemNew.lParam));
      // FALSE lets the expansion go ahead now that the children exist.
      result = FALSE;
      return Change::None;
    }
    case TVN_SELCHANGEDW: return Change::Selection;
    case NM_CLICK: {
      TVHITTESTINFO hit{};
      const DWORD position = GetMessagePos();
      hit.pt = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
      ScreenToClient(window_, &hit.pt);
      // GetMessagePos gives the screen position of the click's message. Only a hit on the state
      // image, the check box, toggles anything.
      if (TreeView_HitTest(window_, &hit) == nullptr || (hit.flags & TVHT_ONITEMSTATEICON) == 0) return Change::None;
      ToggleCheck(hit.hItem);
      return Change::Checks;
    }
    case TVN_KEYDOWN:
      if (reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey != VK_SPACE) return Change::None;
      ToggleCheck(TreeView_GetSelection(window_));
      result = TRUE;  // not part of an incremental search
      return Change::Checks;
    default: return Change::None;
  }
}

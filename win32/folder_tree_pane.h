#pragma once
// The folder tree: one item per folder of the scan's tree, "Root" first,
// with check boxes (checked, unchecked, partly checked) that follow the
// shared check rules. Items are made when their parent is first expanded.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "frontend/folder_table.h"

class FolderTreePane {
 public:
  void Create(HWND parent);
  HWND Window() const { return window_; }
  FolderTable& Table() { return table_; }

  // Shows the folders below root (none when root is null), Root selected.
  void Rebuild(NODE* root);
  // The check images of every item made, from the table.
  void RefreshChecks();
  // The folder selected; ROOT_ITEM when none is.
  std::uint32_t SelectedFolder() const;
  // Selects the item of folder, making the items on the way to it.
  void SelectFolder(std::uint32_t folder);

  enum class Change { None, Checks, Selection };
  // A notification from the tree: what it changed.
  Change OnNotify(const NMHDR& header, LRESULT& result);

 private:
  HTREEITEM Insert(HTREEITEM parent, std::uint32_t folder);
  void InsertChildren(std::uint32_t folder);
  void ToggleCheck(HTREEITEM item);
  std::uint32_t FolderOf(HTREEITEM item) const;

  HWND window_ = nullptr;
  FolderTable table_;
  std::vector<HTREEITEM> items_;         // per folder; null until made
  std::vector<bool> childrenMade_;       // per folder
};

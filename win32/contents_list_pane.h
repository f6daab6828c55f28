#pragma once
// The contents list: the items of the folder chosen in the tree, one row
// each, with a check box and the shared columns; a click on a column title
// sorts by it, a second click the other way round.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/scan/data_intact.h"
#include "frontend/folder_table.h"

class ContentsListPane {
 public:
  void Create(HWND parent);
  HWND Window() const { return window_; }

  // Shows the children of folder's NODE in their chain order.
  void ShowFolder(const FolderTable& table, std::uint32_t folder);
  void Clear();
  // The check boxes of every row, from the NODEs.
  void RefreshChecks();

  enum class Change { None, Checks, OpenFolder };
  // A notification from the list: what it changed. For OpenFolder, opened is
  // the folder NODE double-clicked.
  Change OnNotify(FolderTable& table, const NMHDR& header, NODE*& opened);

 private:
  void FillRows();
  DataIntactness Intactness(const NODE& node);
  void Sort(int column);

  HWND window_ = nullptr;
  std::uint32_t folder_ = NO_FOLDER_ITEM;
  std::vector<NODE*> rows_;
  std::unordered_map<const NODE*, DataIntactness> intactness_;
  std::wstring cellText_;  // the text last handed to the list
  int sortedColumn_ = -1;
  bool ascending_ = true;
  bool settingChecks_ = false;  // the list reports the check boxes set here too
};

#pragma once
// Message numbers between the desktop application's workers and its windows.
// The values are fixed: WM_APP (0x8000) plus each message's own offset.
#include <cstdint>

enum WindowMessage : std::uint32_t {
  WM_APP = 0x8000,
  WM_LOG_APPEND = WM_APP + 11,
  WM_CLOSE_PROGRESS = WM_APP + 21,
  WM_SET_PROGRESS = WM_APP + 22,
  WM_SET_PHASE = WM_APP + 23,
  WM_RUN_OPERATION = WM_APP + 50,
  WM_OPERATION_DONE = WM_APP + 51,
  WM_LOG_ENTRY = WM_APP + 52,
  WM_PROGRESS = WM_APP + 53,
  WM_UPDATE_TOTALS = WM_APP + 55,
  WM_SHOW_TIPS = WM_APP + 56,
  WM_PHASE = WM_APP + 57,
  WM_TREE_REBUILD = WM_APP + 100,
  WM_TREE_OPEN_CHILD = WM_APP + 101,
  WM_TREE_CHECK_CHANGED = WM_APP + 102,
  WM_TREE_SELECT_NODE = WM_APP + 103,
  WM_LIST_SHOW_CHILDREN = WM_APP + 111,
  WM_LIST_REFRESH_CHECKS = WM_APP + 112,
  WM_LOAD_DRIVES = WM_APP + 201,
};

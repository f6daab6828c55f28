#pragma once
// What the recovery wizard's pages collect: the recovery type, the drives
// found, the image files added, and the source chosen and opened.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/volume/drive_records.h"

struct WizardState {
  int mode = 0;  // 1 Deleted File Recovery, 2 Format Recovery, 3 Advanced File Recovery, 4 Create Image
  bool drivesLoaded = false;
  DRIVERECORDS drives;
  std::vector<std::wstring> imageFiles;  // full paths, after the volumes in the source list
  std::wstring sourceName;               // the chosen source, as the frame's title and log show it
  bool finished = false;                 // Finish opened the source
};

// Property-sheet pages of the wizard. The page's lParam is the WizardState.
INT_PTR CALLBACK WizardTypePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WizardSourcePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK WizardSignaturesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

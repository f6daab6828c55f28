#pragma once
// The folder tree's check-box images, drawn by the system's own check box:
// index 1 unchecked, 2 checked, 3 partly checked (as CheckImage numbers them;
// 0 is no image).
#include <windows.h>
#include <commctrl.h>

HIMAGELIST MakeCheckImages(HWND window);

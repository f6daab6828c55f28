#pragma once
// Sizes in pixels are given as at 96 dots per inch and grow with the
// screen's setting, as dialog units do.
#include <windows.h>

inline int ScaledPixels(HWND window, int pixelsAt96) {
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  return MulDiv(pixelsAt96, dpi, 96);
}

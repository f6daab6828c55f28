/*
 * Draws a strip of system check boxes and cuts it into an image list of small-icon-sized images,
 * with the window colour masked out as transparent. Image 0 is left blank, and images 1 to 3 are
 * unchecked, checked, and checked-inactive boxes.
 */
#include "win32/check_images.h"

namespace {

HBITMAP DrawCheckStrip(HDC screen, int size) {
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, size * 4, size);
  HGDIOBJ previous = SelectObject(dc, strip);
  RECT whole{0, 0, size * 4, size};
  FillRect(dc, &whole, GetSysColorBrush(COLOR_WINDOW));
  const UINT states[4] = {0, DFCS_BUTTONCHECK | DFCS_FLAT, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED,
                          DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED | DFCS_INACTIVE};
  for (int image = 1; image < 4; ++image) {
    // Each box sits 2 px inside its cell. At size 16, image 2 spans x 34 to 46.
    RECT box{image * size + 2, 2, image * size + size - 2, size - 2};
    DrawFrameControl(dc, &box, DFC_BUTTON, states[image]);
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  return strip;
}

}  // namespace

HIMAGELIST MakeCheckImages(HWND window) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 0);
  HDC screen = GetDC(window);
  HBITMAP strip = DrawCheckStrip(screen, size);
  ReleaseDC(window, screen);
  // The list splits the strip into four images, each size pixels wide.
  ImageList_AddMasked(images, strip, GetSysColor(COLOR_WINDOW));
  DeleteObject(strip);
  return images;
}

/*
 * Shows the shell's file-open dialog in folder mode and turns the chosen item into a file-system
 * path. If creating the dialog, showing it, getting its result or reading the path fails, the
 * answer stays empty.
 */
#include "win32/folder_picker.h"

#include <shobjidl.h>

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    return std::nullopt;
  }
  std::optional<std::wstring> picked;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Keeps the dialog's own options and adds folder picking, limited to existing file-system
  // folders, so a file-system path can be asked of the result.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  IShellItem* item = nullptr;
  if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
    wchar_t* path = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      picked = path;
      CoTaskMemFree(path);
    }
    item->Release();
  }
  dialog->Release();
  return picked;
}

#pragma once
// The main frame: menu, toolbar, status bar, and a splitter between the
// folder tree and the contents list. It owns the engine's host and runs the
// commands: the wizard and its scan, saving, About.
#include <windows.h>

#include <memory>

#include "win32/contents_list_pane.h"
#include "win32/folder_tree_pane.h"
#include "win32/win32_engine_host.h"

inline constexpr wchar_t kFrameTitle[] = L"Quorvel Retrova 1.0.1";

class MainFrame {
 public:
  // Registers the class and makes the window; false when the system refused.
  bool Create(int show);
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void MakeChildren();
  void Layout();
  bool OnSplitter(UINT message, LPARAM lParam);
  void OnNotify(const NMHDR& header, LRESULT& result);
  void OnCommand(int id);
  void EnableMenuCommands(HMENU menu);

  // The commands (frame_commands.cpp).
  void RunWizard();
  void SaveFiles(bool all);
  void ShowAbout();

  // The views from the session's tree, and the status bar's totals.
  void ShowResults();
  void ClearResults();
  void ShowTotals();
  void SetPrompt(const wchar_t* text);

  HWND window_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND status_ = nullptr;
  FolderTreePane tree_;
  ContentsListPane list_;
  std::unique_ptr<Win32EngineHost> host_;
  int splitX_ = 260;      // the tree's width in pixels; at 96 dots per inch until the window is made
  bool dragging_ = false;
};

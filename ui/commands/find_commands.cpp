/*
 * Runs the Find, Find Next and Clear Find commands of a window over its FINDSTATE, walking the
 * session's item tree with FindInTree and showing each hit in the folder tree and contents list.
 * FindCommand resets the state before its first search, so items reported by an earlier Find can
 * be found again, while Find Next keeps the set of reported items, so each item is reported at
 * most once per Find. After every command the frame's findCursor is set from the state and the
 * command states are refreshed.
 */
#include <QAbstractItemView>
#include <QLineEdit>

#include "engine/session/session.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/find_dialog.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/message_box_service.h"

namespace {

// A hit without a parent folder is still recorded as the cursor by FindInTree, but nothing is
// selected or scrolled.
void ShowHit(CMainFrame& frame, const NODE& hit) {
  NODE* folder = hit.parent;
  if (folder == nullptr) return;
  frame.folderTree().SelectNode(folder);
  CTXtndListView& list = frame.contentsList();
  list.filterEdit().clear();  // a filter could hide the hit's row
  list.ShowChildren(folder->child);
  frame.SetViewMode(VIEW_DETAILS);
  ContentsListModel& model = list.listModel();
  model.SetHighlightedNode(&hit);
  // A row below zero means the model has no row for the hit, and no scroll is attempted.
  const int row = model.RowOf(&hit);
  if (row >= 0) list.listCtrl().scrollTo(model.index(row, 0), QAbstractItemView::EnsureVisible);
}

// findCursor is 1 while a hit is current and -1 otherwise; RefreshCommandStates then lets the
// command states follow it.
void SyncFrameCursor(CMainFrame& frame, const FINDSTATE& state) {
  frame.findCursor = state.cursorValid ? 1 : -1;
  frame.RefreshCommandStates();
}

// Walks the tree again; reports "Entry not found" when nothing is left.
bool SearchAgain(CMainFrame& frame, FINDSTATE& state) {
  // The walk starts at the root's first child, so the root itself is never matched; with no root
  // nothing is found and "Entry not found" is shown.
  const NODE* first = session.itemRoot != nullptr ? session.itemRoot->child : nullptr;
  if (FindInTree(state, first, [&frame](const NODE& hit) { ShowHit(frame, hit); }) == 1) return true;
  // FindInTree has already cleared the cursor on a miss; the flag and the highlight are cleared
  // here so the list stops marking the last hit.
  state.cursorValid = false;
  frame.contentsList().listModel().SetHighlightedNode(nullptr);
  ShowBox(&frame, QStringLiteral("Entry not found"), QString(), frontend::MessageIcon::Information);
  return false;
}

}  // namespace

void FindCommand(CMainFrame& frame, FINDSTATE& state, const std::function<std::optional<FINDCRITERIA>()>& askCriteria) {
  std::optional<FINDCRITERIA> criteria = askCriteria();
  if (!criteria) return;
  state.Reset();
  state.criteria = *criteria;
  SearchAgain(frame, state);
  SyncFrameCursor(frame, state);
}

void FindNextCommand(CMainFrame& frame, FINDSTATE& state) {
  // Only a failed Find Next clears the bold folder in the tree; a new hit has selected its own
  // folder in ShowHit.
  if (!SearchAgain(frame, state)) frame.folderTree().ClearBold();
  frame.contentsList().activeCtrl().viewport()->update();
  SyncFrameCursor(frame, state);
}

void ClearFindCommand(CMainFrame& frame, FINDSTATE& state) {
  // Without a current hit there is nothing to clear, and the command states are left as they are.
  if (!state.cursorValid) return;
  state.cursorValid = false;
  state.cursor = nullptr;
  frame.folderTree().ClearBold();
  frame.contentsList().listModel().SetHighlightedNode(nullptr);
  frame.contentsList().activeCtrl().viewport()->update();
  SyncFrameCursor(frame, state);
}

std::optional<FINDCRITERIA> AskFindCriteria(CMainFrame& frame) {
  CFindDialog dialog(&frame);
  // A cancelled dialog yields nothing, and FindCommand then keeps the previous state untouched.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.criteria();
}

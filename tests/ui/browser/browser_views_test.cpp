/*
 * Drives the real tree and list views inside one shown window with mouse and key events. It checks
 * what each gesture does to the current folder, the checks on NODEs, the signalled totals, the
 * sort and the filter. The fixture builds a small tree, publishes its root through the global
 * session, wires the tree control and the list view to each other and rebuilds, so every test
 * starts at Root with Root's two children listed. Click points come from the views' own geometry,
 * so they land on the check image or on the label as the views lay them out. The last test builds
 * a chain of folders 100000 deep.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "engine/session/session.h"
#include "tests/ui/browser/browser_tree_builder.h"
#include "ui/mainframe/browser/browser_delegate.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/browser/caption_bar.h"
#include "ui/mainframe/browser/list_view.h"
#include "ui/mainframe/browser/tree_view.h"

namespace {

// Root -> docs -> {old -> {x}, a.txt, b.txt}, Root -> top.bin
class BrowserViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    docs = tree.Folder(tree.Root(), "docs", NODE_FOLDER | NODE_LIVE);
    old = tree.Folder(docs, "old");
    x = tree.File(old, "x", 1);
    a = tree.File(docs, "a.txt", 300);
    b = tree.File(docs, "b.txt", 20);
    top = tree.File(tree.Root(), "top.bin", 4000);
    // The views read the scanned tree from the global session, so the root is set before the
    // rebuild below and cleared again in TearDown.
    session.itemRoot = tree.Root();
    window.resize(900, 500);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(treeView);
    layout->addWidget(listView, 1);
    // Each control is told of the other, so navigating in the tree refills the list and the list
    // can act on the tree.
    treeView->treeCtrl().SetListView(listView);
    listView->SetTreeCtrl(&treeView->treeCtrl());
    window.show();
    // Click points come from visualRect, so the window is shown and exposed before any geometry is
    // read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    treeView->treeCtrl().Rebuild();
  }
  // The tree is freed together with the fixture, so the global must not keep pointing at it.
  void TearDown() override { session.itemRoot = nullptr; }

  CTXtndTreeCtrl& Tree() { return treeView->treeCtrl(); }
  ContentsListModel& List() { return listView->listModel(); }
  // Maps a folder node to its table item, then maps that item to its index in the folder model.
  QModelIndex TreeIndex(const NODE* folder) {
    return Tree().folderModel().IndexOf(Tree().table().FindItem(folder));
  }
  NODE* CurrentFolder() { return Tree().table().Node(Tree().currentFolderItem()); }
  std::uint8_t Image(const NODE* folder) { return Tree().table().Image(Tree().table().FindItem(folder)); }

  // Points on an item's check image and on its label, as the view lays it out.
  template <class View>
  QPoint CheckPoint(View& view, const QModelIndex& index) {
    // Builds the style option the view paints with, asks the delegate where the check image is,
    // and confirms that the view's own hit test agrees before returning the centre.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = view.visualRect(index);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    const QRect check = static_cast<BrowserDelegate*>(view.itemDelegate())->CheckImageRect(option, index);
    EXPECT_TRUE(view.HitsCheckImage(index, check.center()));
    return check.center();
  }
  template <class View>
  QPoint LabelPoint(View& view, const QModelIndex& index) {
    const QRect rect = view.visualRect(index);
    // A point sixty pixels into the row, or 4 pixels short of its right edge when the row is
    // narrower, lands on the label past the check image.
    const QPoint point(rect.left() + std::min(rect.width() - 4, 60), rect.center().y());
    EXPECT_FALSE(view.HitsCheckImage(index, point));
    return point;
  }
  void ClickTree(QPoint point) { QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, point); }
  QModelIndex ListIndex(const NODE* node) { return List().index(List().RowOf(node), 0); }

  TreeOwner tree;
  NODE *docs, *old, *x, *a, *b, *top;
  QWidget window;
  // Both views are children of window, which deletes them. Because window is declared after tree,
  // window and its views are destroyed before the nodes they show.
  CTXtndTreeView* treeView = new CTXtndTreeView(&window);
  CTXtndListView* listView = new CTXtndListView(&window);
};

TEST_F(BrowserViewsTest, RebuildShowsRootExpandedAndItsChildrenInTheList) {
  QSignalSpy totals(&Tree(), &CTXtndTreeCtrl::updateTotals);
  // Rebuild emits updateTotals once, with 1. It counts four files (x, a, b, top) and two folders
  // (docs, old); Root itself is not counted among the folders.
  Tree().Rebuild();
  ASSERT_EQ(totals.size(), 1);
  EXPECT_EQ(totals[0][0].toInt(), 1);
  EXPECT_EQ(treeTotals.totalFileCount, 4u);
  EXPECT_EQ(treeTotals.totalFolderCount, 2u);
  EXPECT_TRUE(Tree().isExpanded(Tree().folderModel().IndexOf(ROOT_ITEM)));
  EXPECT_EQ(Tree().currentIndex(), Tree().folderModel().IndexOf(ROOT_ITEM));
  EXPECT_EQ(CurrentFolder(), tree.Root());
  ASSERT_EQ(List().rowCount(), 2);
  EXPECT_EQ(List().NodeAt(0), docs);
  EXPECT_EQ(Tree().RootCheckState(), Qt::Unchecked);
  EXPECT_EQ(treeView->captionBar().text(), "Folder List");
  EXPECT_EQ(listView->captionBar().text(), "Contents List");

  // With no root, Rebuild leaves the tree without items and the list empty.
  session.itemRoot = nullptr;
  Tree().Rebuild();
  EXPECT_FALSE(Tree().HasItems());
  EXPECT_EQ(List().rowCount(), 0);
}

TEST_F(BrowserViewsTest, TreeClicksOnTheCheckImageToggleAndOnTheLabelNavigate) {
  QSignalSpy totals(&Tree(), &CTXtndTreeCtrl::updateTotals);
  // A click on a label only navigates: docs becomes current and lists its three children, nothing
  // is checked and no totals are sent.
  ClickTree(LabelPoint(Tree(), TreeIndex(docs)));
  EXPECT_EQ(CurrentFolder(), docs);
  EXPECT_EQ(docs->checked, 0);
  EXPECT_EQ(List().rowCount(), 3);
  EXPECT_EQ(totals.size(), 0);

  Tree().expand(TreeIndex(docs));
  // A click on old's check image checks old and its file x and leaves docs partly checked. It also
  // makes old current and sends totals once, with 2.
  ClickTree(CheckPoint(Tree(), TreeIndex(old)));
  EXPECT_EQ(x->checked, 1);
  EXPECT_EQ(Image(old), CHECK_CHECKED);
  EXPECT_EQ(Image(docs), CHECK_PARTLY);
  EXPECT_EQ(CurrentFolder(), old) << "the checked folder is shown in the list";
  EXPECT_EQ(Tree().currentIndex(), TreeIndex(old));
  ASSERT_EQ(totals.size(), 1);
  EXPECT_EQ(totals[0][0].toInt(), 2);
  EXPECT_EQ(selectionTotals.selectedFileCount, 1u);
  EXPECT_EQ(Tree().RootCheckState(), Qt::PartiallyChecked);

  // Space acts on the current item, old, and unchecks it again.
  QTest::keyClick(Tree().viewport(), Qt::Key_Space);
  EXPECT_EQ(x->checked, 0);
  EXPECT_EQ(Tree().RootCheckState(), Qt::Unchecked);
}

TEST_F(BrowserViewsTest, TreeKeysSpaceChecksAndEnterOpensTheCaretItem) {
  Tree().setFocus();
  // Setting the current index moves only the caret; Return is what opens the caret's folder.
  Tree().setCurrentIndex(TreeIndex(docs));
  EXPECT_EQ(CurrentFolder(), tree.Root()) << "moving the caret alone does not change the list";
  QTest::keyClick(&Tree(), Qt::Key_Return);
  EXPECT_EQ(CurrentFolder(), docs);
  EXPECT_EQ(List().rowCount(), 3);
  // Space checks the caret folder docs, so its file a is checked and docs shows as fully checked.
  QTest::keyClick(&Tree(), Qt::Key_Space);
  EXPECT_EQ(a->checked, 1);
  EXPECT_EQ(Image(docs), CHECK_CHECKED);
}

TEST_F(BrowserViewsTest, ListClicksOnTheCheckImageToggleAndOnTheLabelOnlySelect) {
  ClickTree(LabelPoint(Tree(), TreeIndex(docs)));
  CTXtndListCtrl& ctrl = listView->listCtrl();
  // In the list, a click on a label selects the row without changing its check.
  QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, LabelPoint(ctrl, ListIndex(a)));
  EXPECT_EQ(a->checked, 0);
  EXPECT_TRUE(ctrl.selectionModel()->isRowSelected(List().RowOf(a), {}));

  QSignalSpy totals(&Tree(), &CTXtndTreeCtrl::updateTotals);
  QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, CheckPoint(ctrl, ListIndex(a)));
  EXPECT_EQ(a->checked, 1);
  EXPECT_EQ(List().data(ListIndex(a), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(Image(docs), CHECK_PARTLY);
  EXPECT_EQ(totals.size(), 1);

  // Space acts on the last selected row.
  ctrl.selectionModel()->select(ListIndex(old), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ctrl.selectionModel()->select(ListIndex(b), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(ctrl.viewport(), Qt::Key_Space);
  // Of the two selected rows, the one lower in the list is toggled, whichever was selected first;
  // the other keeps its check.
  EXPECT_EQ(b->checked, List().RowOf(b) > List().RowOf(old) ? 1 : 0);
  EXPECT_EQ(old->checked, List().RowOf(old) > List().RowOf(b) ? 1 : 0);
}

TEST_F(BrowserViewsTest, DoubleClickOpensFolderRowsAndIgnoresFiles) {
  CTXtndListCtrl& ctrl = listView->listCtrl();
  // Double-clicking a file row changes nothing: Root stays current and its two rows stay listed.
  QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, LabelPoint(ctrl, ListIndex(top)));
  EXPECT_EQ(CurrentFolder(), tree.Root());
  EXPECT_EQ(List().rowCount(), 2);

  // Double-clicking a folder row opens that folder in both views and expands it in the tree.
  QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, LabelPoint(ctrl, ListIndex(docs)));
  EXPECT_EQ(CurrentFolder(), docs);
  EXPECT_EQ(Tree().currentIndex(), TreeIndex(docs));
  EXPECT_TRUE(Tree().isExpanded(TreeIndex(docs)));
  ASSERT_EQ(List().rowCount(), 3);
  EXPECT_EQ(List().NodeAt(0), old);
}

TEST_F(BrowserViewsTest, GotoParentClimbsAndStopsAtRoot) {
  Tree().GotoParent();
  EXPECT_EQ(CurrentFolder(), tree.Root());
  EXPECT_EQ(List().rowCount(), 2);

  Tree().SelectNode(old);
  // Selecting old in the tree and showing its children puts both views in old before the climb
  // starts.
  listView->ShowChildren(old->child);
  Tree().GotoParent();
  EXPECT_EQ(CurrentFolder(), docs);
  EXPECT_EQ(Tree().currentIndex(), TreeIndex(docs));
  EXPECT_EQ(List().rowCount(), 3);
  Tree().GotoParent();
  EXPECT_EQ(CurrentFolder(), tree.Root());
  Tree().GotoParent();
  EXPECT_EQ(CurrentFolder(), tree.Root());
}

TEST_F(BrowserViewsTest, SelectNodeMarksTheFoundFolderBoldAndExpandsItsAncestors) {
  // With everything collapsed, SelectNode still expands each ancestor of old, so its item can be
  // reached.
  Tree().collapseAll();
  Tree().SelectNode(old);
  EXPECT_TRUE(Tree().isExpanded(TreeIndex(docs)));
  EXPECT_TRUE(Tree().isExpanded(Tree().folderModel().IndexOf(ROOT_ITEM)));
  EXPECT_EQ(Tree().currentIndex(), TreeIndex(old));
  EXPECT_TRUE(TreeIndex(old).data(Qt::FontRole).value<QFont>().bold());
  Tree().SelectNode(docs);
  // Only the folder found last is bold; the one found before it loses the bold.
  EXPECT_FALSE(TreeIndex(old).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(TreeIndex(docs).data(Qt::FontRole).value<QFont>().bold());
  Tree().SelectNode(x);  // a file has no item
  EXPECT_EQ(CurrentFolder(), docs);
}

TEST_F(BrowserViewsTest, HeaderClicksSortByTheDirectionRules) {
  ClickTree(LabelPoint(Tree(), TreeIndex(docs)));
  QHeaderView* header = listView->listCtrl().header();
  auto clickHeader = [&](int column) {
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  };
  auto names = [&] {
    QString text;
    for (int row = 0; row < List().rowCount(); ++row) text += List().NodeAt(row)->name == u"old" ? "o" : QString(QChar(List().NodeAt(row)->name[0]));
    return text;
  };
  // Sizes are old 0, b.txt 20 and a.txt 300, and names sort as a, b, old, so each expected order
  // shows which direction is in force after a click.
  const struct {
    int column;
    bool ascending;
    const char* order;
  } steps[] = {
      {COLUMN_SIZE, true, "oba"},   // first click: ascending
      {COLUMN_SIZE, false, "abo"},  // same column again: the other way
      {COLUMN_NAME, true, "abo"},   // to the name column: the other way again
      {COLUMN_NAME, false, "oba"},
      {COLUMN_SIZE, false, "abo"},  // to another column: the header's direction
  };
  for (const auto& step : steps) {
    clickHeader(step.column);
    EXPECT_EQ(listView->sortColumn(), step.column);
    EXPECT_EQ(listView->sortAscending(), step.ascending) << step.order;
    EXPECT_EQ(names(), QString::fromLatin1(step.order));
    EXPECT_EQ(header->sortIndicatorSection(), step.column);
    EXPECT_EQ(header->sortIndicatorOrder(), step.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  // Another folder comes in chain order; the header keeps its mark.
  QTest::mouseDClick(listView->listCtrl().viewport(), Qt::LeftButton, {}, LabelPoint(listView->listCtrl(), ListIndex(old)));
  // Inside old the list shows x, and the header keeps its sort indicator on the size column.
  EXPECT_EQ(List().NodeAt(0), x);
  EXPECT_EQ(header->sortIndicatorSection(), COLUMN_SIZE);
}

TEST_F(BrowserViewsTest, TheFilterKeepsTheSortOfTheShownFolder) {
  ClickTree(LabelPoint(Tree(), TreeIndex(docs)));
  auto rows = [&] {
    std::vector<const NODE*> shown;
    for (int row = 0; row < List().rowCount(); ++row) shown.push_back(List().NodeAt(row));
    return shown;
  };
  // The first SortByColumn on a column sorts ascending; a second call on the same column sorts
  // descending.
  listView->SortByColumn(COLUMN_SIZE);  // ascending: old 0, b.txt 20, a.txt 300
  QTest::keyClicks(&listView->filterEdit(), QStringLiteral(".txt"));
  EXPECT_EQ(rows(), (std::vector<const NODE*>{b, a}));
  QTest::keyClick(&listView->filterEdit(), Qt::Key_Backspace);
  // With ".tx" the same two rows match, still in size order.
  EXPECT_EQ(rows(), (std::vector<const NODE*>{b, a}));
  listView->filterEdit().clear();
  EXPECT_EQ(rows(), (std::vector<const NODE*>{old, b, a}));
  listView->SortByColumn(COLUMN_SIZE);  // descending: a.txt, b.txt, old
  QTest::keyClicks(&listView->filterEdit(), QStringLiteral("t"));
  EXPECT_EQ(rows(), (std::vector<const NODE*>{a, b}));
  // Another folder comes in chain order, and so do its filtered rows.
  Tree().GotoParent();
  // Climbing to Root lists Root's chain. The filter "t" stays in place and hides docs, which
  // contains no t.
  EXPECT_EQ(rows(), (std::vector<const NODE*>{top}));
  listView->filterEdit().clear();
  EXPECT_EQ(rows(), (std::vector<const NODE*>{docs, top}));
  QTest::keyClicks(&listView->filterEdit(), QStringLiteral("o"));
  EXPECT_EQ(rows(), (std::vector<const NODE*>{docs, top}));
}

TEST_F(BrowserViewsTest, AnEmptyListIgnoresClicks) {
  // ShowChildren(nullptr) empties the list. After that, clicks select and open nothing, and
  // sorting sets no sort column, which reads back as -1.
  listView->ShowChildren(nullptr);
  CTXtndListCtrl& ctrl = listView->listCtrl();
  QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseDClick(ctrl.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  listView->SortByColumn(COLUMN_SIZE);
  EXPECT_EQ(listView->sortColumn(), -1);
  EXPECT_EQ(CurrentFolder(), tree.Root());
}

TEST_F(BrowserViewsTest, IconModesShareRowsChecksAndDoubleClicks) {
  const struct {
    int mode;
    QListView::ViewMode viewMode;
    QListView::Flow flow;
  } modes[] = {{VIEW_LARGE_ICONS, QListView::IconMode, QListView::LeftToRight},
               {VIEW_SMALL_ICONS, QListView::ListMode, QListView::LeftToRight},
               {VIEW_LIST, QListView::ListMode, QListView::TopToBottom}};
  // All three icon modes use the same icon control and differ only in Qt view mode and flow; the
  // details mode switches back to the list control.
  CTXtndIconListCtrl& icons = listView->iconListCtrl();
  for (const auto& m : modes) {
    listView->SetViewMode(m.mode);
    EXPECT_EQ(&listView->activeCtrl(), &icons);
    EXPECT_EQ(icons.viewMode(), m.viewMode);
    EXPECT_EQ(icons.flow(), m.flow);
  }
  // Lets the icon view lay out its items before their rectangles are read.
  QApplication::processEvents();
  QTest::mouseClick(icons.viewport(), Qt::LeftButton, {}, CheckPoint(icons, ListIndex(top)));
  EXPECT_EQ(top->checked, 1);
  EXPECT_EQ(Tree().RootCheckState(), Qt::PartiallyChecked);
  QTest::mouseDClick(icons.viewport(), Qt::LeftButton, {}, LabelPoint(icons, ListIndex(docs)));
  EXPECT_EQ(CurrentFolder(), docs);
  listView->SetViewMode(VIEW_DETAILS);
  EXPECT_EQ(&listView->activeCtrl(), &listView->listCtrl());
  listView->SetViewMode(3);
  EXPECT_EQ(listView->viewMode(), VIEW_DETAILS);
}

TEST_F(BrowserViewsTest, TheCaptionBarOfTheTreeAsksToHideIt) {
  QSignalSpy hide(treeView, &CTXtndTreeView::hideRequested);
  auto* close = treeView->captionBar().findChild<QWidget*>("captionClose");
  ASSERT_NE(close, nullptr);
  // Hiding is left to whatever receives hideRequested; the test checks the request, not whether
  // the view is visible.
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(hide.size(), 1);
  EXPECT_EQ(treeView->captionBar().height(), 25);
}

}  // namespace

namespace {

// Selecting a folder unfolds its ancestors; a chain as deep as a crafted scan
// file can make is unfolded only so far, since the view lays out expanded
// items recursively.
TEST(BrowserDeepTreeTest, SelectingAVeryDeepFolderUnfoldsOnlyTheTopLevels) {
  TreeOwner tree;
  NODE* folder = tree.Root();
  // Each folder is the only child of the one before it, so the deepest folder lies 100000 levels
  // below Root.
  for (int depth = 0; depth < 100000; ++depth) folder = tree.Folder(folder, "d");
  session.itemRoot = tree.Root();
  CTXtndTreeView view;
  view.resize(300, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  CTXtndTreeCtrl& ctrl = view.treeCtrl();
  ctrl.Rebuild();
  ctrl.SelectNode(folder);
  const std::uint32_t deepest = ctrl.table().FindItem(folder);
  EXPECT_EQ(ctrl.currentFolderItem(), deepest);
  EXPECT_EQ(ctrl.currentIndex(), ctrl.folderModel().IndexOf(deepest));
  // The first level under Root is expanded but the deepest folder's parent is not, yet the caret
  // still reaches the deepest item.
  EXPECT_TRUE(ctrl.isExpanded(ctrl.folderModel().IndexOf(ctrl.table().Child(ROOT_ITEM, 0))));
  EXPECT_FALSE(ctrl.isExpanded(ctrl.folderModel().IndexOf(ctrl.table().Parent(deepest))));
  // Grabbing paints the view, so the expanded part is laid out and drawn once.
  view.grab();
  session.itemRoot = nullptr;
}

}  // namespace

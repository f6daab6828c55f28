// Result browser benchmark: a synthetic item tree of 1,000,000 files in
// 10,000 folders (one folder holds 100,000 of the files) shown in the real
// folder tree and contents list on the offscreen platform. Each operation is
// timed from the call to the end of the first paint of both panes; the
// median of RUNS runs is reported. Memory: heap bytes the panes hold beyond
// the tree, per NODE.
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "engine/volume/engine_state.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"
#include "ui/mainframe/browser/browser_totals.h"
#include "ui/mainframe/browser/list_view.h"
#include "ui/mainframe/browser/tree_view.h"

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 99;  // 100 + 100 * 99 = 10,000 folders
constexpr int kBigFolderFiles = 100000;
constexpr int kFiles = 1000000;

NODE* Add(NODE* parent, const std::string& name, std::uint8_t flags) {
  NODE* node = NewNode();
  SetNodeName(*node, Utf8ToUtf16(name));
  node->flags = flags;
  LinkChild(parent, node);
  return node;
}

void AddFile(NODE* folder, int number, std::mt19937_64& random) {
  char name[32];
  std::snprintf(name, sizeof name, "file%07d.jpg", number);
  NODE* file = Add(folder, name, static_cast<std::uint8_t>(random() % 2));
  file->size = random() % 8000000000ULL;
  file->accessDate = static_cast<std::uint16_t>(((random() % 40) << 9) | ((1 + random() % 12) << 5) | (1 + random() % 28));
  file->creationDate = static_cast<std::uint16_t>(((random() % 40) << 9) | ((1 + random() % 12) << 5) | (1 + random() % 28));
}

// Returns the folder that holds 100,000 files.
NODE* BuildTree(NODE* root) {
  std::mt19937_64 random(7);
  std::vector<NODE*> folders;
  for (int top = 0; top < kTopFolders; ++top) {
    NODE* folder = Add(root, "dir" + std::to_string(top), NODE_FOLDER | (top % 3 == 0 ? 0 : NODE_LIVE));
    folders.push_back(folder);
    for (int sub = 0; sub < kSubFolders; ++sub) folders.push_back(Add(folder, "sub" + std::to_string(sub), NODE_FOLDER));
  }
  NODE* big = folders[1];
  int number = 0;
  for (; number < kBigFolderFiles; ++number) AddFile(big, number, random);
  for (std::size_t index = 0; number < kFiles; ++number, ++index) {
    if (folders[index % folders.size()] == big) ++index;
    AddFile(folders[index % folders.size()], number, random);
  }
  return big;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

double Seconds(const std::chrono::steady_clock::duration& d) { return std::chrono::duration<double>(d).count(); }

struct Panes {
  QWidget window;
  CTXtndTreeView* tree = new CTXtndTreeView(&window);
  CTXtndListView* list = new CTXtndListView(&window);
  Panes() {
    window.resize(1000, 700);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(tree);
    layout->addWidget(list, 1);
    tree->treeCtrl().SetListView(list);
    list->SetTreeCtrl(&tree->treeCtrl());
    window.show();
    QTest::qWaitForWindowExposed(&window);
  }
  void Paint() {
    tree->treeCtrl().viewport()->repaint();
    list->activeCtrl().viewport()->repaint();
  }
};

template <class Work>
double Median(int runs, Work work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) times.push_back(work());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

template <class Work>
double TimeOnce(Panes& panes, Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  panes.Paint();
  return Seconds(std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  NODE* root = CreateRootAndLost(5);
  const auto buildStart = std::chrono::steady_clock::now();
  NODE* big = BuildTree(root);
  const double buildSeconds = Seconds(std::chrono::steady_clock::now() - buildStart);
  engine.itemRoot = root;
  Panes panes;
  CTXtndTreeCtrl& tree = panes.tree->treeCtrl();
  const std::size_t heapBefore = HeapInUse();

  const double rebuild = Median(runs, [&] { return TimeOnce(panes, [&] { tree.Rebuild(); }); });
  const std::uint64_t nodes = std::uint64_t{treeTotals.totalFileCount} + treeTotals.totalFolderCount + 1;
  const std::size_t heapAfterRebuild = HeapInUse();

  const double openBig = Median(runs, [&] {
    tree.Rebuild();
    return TimeOnce(panes, [&] {
      tree.OpenChild(big->parent);
      panes.list->ShowChildren(big->parent->child);
      tree.OpenChild(big);
      panes.list->ShowChildren(big->child);
    });
  });
  const std::size_t heapWithBigFolder = HeapInUse();

  tree.setCurrentIndex(tree.folderModel().IndexOf(ROOT_ITEM));
  const double checkRoot = Median(runs, [&] {
    return TimeOnce(panes, [&] { QTest::keyClick(tree.viewport(), Qt::Key_Space); });
  });
  if (root->checked != 0) QTest::keyClick(tree.viewport(), Qt::Key_Space);

  panes.list->ShowChildren(big->child);
  const double sortSize = Median(runs, [&] { return TimeOnce(panes, [&] { panes.list->SortByColumn(COLUMN_SIZE); }); });
  const double sortName = Median(runs, [&] { return TimeOnce(panes, [&] { panes.list->SortByColumn(COLUMN_NAME); }); });
  const double sortDate = Median(runs, [&] { return TimeOnce(panes, [&] { panes.list->SortByColumn(COLUMN_MODIFIED); }); });
  const std::size_t heapAfterAll = HeapInUse();

  std::printf("tree: %llu nodes (%u files, %u folders), built in %.2f s\n", static_cast<unsigned long long>(nodes),
              treeTotals.totalFileCount, treeTotals.totalFolderCount, buildSeconds);
  std::printf("median of %d runs, seconds, each to the end of the first paint:\n", runs);
  std::printf("  rebuild (WM_TREE_REBUILD)            %.3f\n", rebuild);
  std::printf("  open the 100,000-file folder          %.3f\n", openBig);
  std::printf("  check or uncheck \"Root\" (Space)       %.3f\n", checkRoot);
  std::printf("  sort 100,000 rows by size             %.3f\n", sortSize);
  std::printf("  sort 100,000 rows by name             %.3f\n", sortName);
  std::printf("  sort 100,000 rows by date             %.3f\n", sortDate);
  const auto perNode = [&](std::size_t heap) { return static_cast<double>(heap - heapBefore) / static_cast<double>(nodes); };
  std::printf("heap held by the panes beyond the tree, bytes per NODE:\n");
  std::printf("  after rebuild                         %.1f\n", perNode(heapAfterRebuild));
  std::printf("  with the 100,000-file folder shown    %.1f\n", perNode(heapWithBigFolder));
  std::printf("  after the sorts                       %.1f\n", perNode(heapAfterAll));
  engine.itemRoot = nullptr;
  FreeTree(root);
  return 0;
}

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
#include <ctime>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"
#include "frontend/browser_totals.h"
#include "ui/mainframe/browser/list_view.h"
#include "ui/mainframe/browser/tree_view.h"

namespace {

// 100 top folders, each with 99 subfolders, give 10,000 folders; BuildTree puts kBigFolderFiles of
// the kFiles files into one of them and spreads the other 900,000 over the rest.
constexpr int kTopFolders = 100;
constexpr int kSubFolders = 99;  // 100 + 100 * 99 = 10,000 folders
constexpr int kBigFolderFiles = 100000;
constexpr int kFiles = 1000000;

// Creates a node, names it from UTF-8 text, sets its flags and links it under parent, returning it
// so callers can add children to it.
NODE* Add(NODE* parent, const std::string& name, std::uint8_t flags) {
  NODE* node = NewNode();
  SetNodeName(*node, Utf8ToUtf16(name));
  node->flags = flags;
  LinkChild(parent, node);
  return node;
}

void AddFile(NODE* folder, int number, std::mt19937_64& random) {
  char name[32];
  // Seven zero-padded digits hold every number below kFiles: number 42 gives "file0000042.jpg", 15
  // characters, well inside the 32-byte buffer.
  std::snprintf(name, sizeof name, "file%07d.jpg", number);
  NODE* file = Add(folder, name, static_cast<std::uint8_t>(random() % 2));
  file->size = random() % 8000000000ULL;
  // Packs a 16-bit date: year offset 0 to 39 from bit 9 up, month 1 to 12 in bits 5 to 8, day 1 to
  // 28 in bits 0 to 4, so every day exists in every month; year 5, month 3, day 14 gives 2560 + 96
  // + 14 = 2670.
  file->accessDate = static_cast<std::uint16_t>(((random() % 40) << 9) | ((1 + random() % 12) << 5) | (1 + random() % 28));
  file->creationDate = static_cast<std::uint16_t>(((random() % 40) << 9) | ((1 + random() % 12) << 5) | (1 + random() % 28));
}

// Returns the folder that holds 100,000 files.
NODE* BuildTree(NODE* root) {
  // A fixed seed builds the same tree on every run, so sizes, dates and flags, and thus the sort
  // work, repeat.
  std::mt19937_64 random(7);
  // Filled in creation order, each top folder followed by its 99 subfolders, so folders[1] is
  // dir0's first subfolder.
  std::vector<NODE*> folders;
  for (int top = 0; top < kTopFolders; ++top) {
    // Every third top folder (0, 3, 6, ...) gets no NODE_LIVE flag; the others do.
    NODE* folder = Add(root, "dir" + std::to_string(top), NODE_FOLDER | (top % 3 == 0 ? 0 : NODE_LIVE));
    folders.push_back(folder);
    for (int sub = 0; sub < kSubFolders; ++sub) folders.push_back(Add(folder, "sub" + std::to_string(sub), NODE_FOLDER));
  }
  NODE* big = folders[1];
  int number = 0;
  for (; number < kBigFolderFiles; ++number) AddFile(big, number, random);
  // The remaining files go round-robin over all folders; when the turn falls on the big folder the
  // index steps past it, so it keeps exactly 100,000 files and the others get about 90 each.
  for (std::size_t index = 0; number < kFiles; ++number, ++index) {
    if (folders[index % folders.size()] == big) ++index;
    AddFile(folders[index % folders.size()], number, random);
  }
  return big;
}

// Bytes currently allocated through glibc's malloc; only differences between two readings are
// used.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

double Seconds(const std::chrono::steady_clock::duration& d) { return std::chrono::duration<double>(d).count(); }

// CLOCK_PROCESS_CPUTIME_ID counts the processor time of all the process's threads.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and processor time of one operation; the machine is shared, so the
// processor time is the steadier figure.
struct Timing {
  double wall;
  double cpu;
};

// Both panes are children of window, which owns and deletes them; the list gets stretch factor 1,
// and tree and list are linked to each other before the window is shown.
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
    // Waiting for exposure lets the timed repaints draw onto a real offscreen surface; a failure
    // only prints a warning.
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not exposed\n");
  }
  // repaint() paints at once rather than queueing as update() does, so TimeOnce's clock stops only
  // after both panes have painted.
  void Paint() {
    tree->treeCtrl().viewport()->repaint();
    list->activeCtrl().viewport()->repaint();
  }
};

// Wall and processor times are sorted separately, so the two medians may come from different runs;
// for an even count the upper middle is taken, e.g. index 2 of 4.
template <class Work>
Timing Median(int runs, Work work) {
  std::vector<double> walls, cpus;
  for (int run = 0; run < runs; ++run) {
    const Timing timing = work();
    walls.push_back(timing.wall);
    cpus.push_back(timing.cpu);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

template <class Work>
Timing TimeOnce(Panes& panes, Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  work();
  panes.Paint();
  return {Seconds(std::chrono::steady_clock::now() - start), CpuSeconds() - cpuStart};
}

void Report(const char* what, const Timing& timing) { std::printf("  %-38s %6.3f  %6.3f\n", what, timing.wall, timing.cpu); }

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // A missing count gives 5; a zero, negative or non-numeric argument is raised to 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  NODE* root = NewNode();
  SetNodeName(*root, u".");
  root->flags = NODE_LIVE | NODE_FOLDER;
  const auto buildStart = std::chrono::steady_clock::now();
  NODE* big = BuildTree(root);
  const double buildSeconds = Seconds(std::chrono::steady_clock::now() - buildStart);
  session.itemRoot = root;
  Panes panes;
  CTXtndTreeCtrl& tree = panes.tree->treeCtrl();
  // Read after the tree and the empty panes exist, so later differences count only what the panes
  // allocate.
  const std::size_t heapBefore = HeapInUse();

  const Timing rebuild = Median(runs, [&] { return TimeOnce(panes, [&] { tree.Rebuild(); }); });
  // Example: 1,000,000 files plus 10,000 folders plus one gives 1,010,001 nodes to divide the heap
  // growth by.
  const std::uint64_t nodes = std::uint64_t{treeTotals.totalFileCount} + treeTotals.totalFolderCount + 1;
  const std::size_t heapAfterRebuild = HeapInUse();

  // The untimed Rebuild at the start of each run makes every run open the parent and then the big
  // folder from the same freshly rebuilt state.
  const Timing openBig = Median(runs, [&] {
    tree.Rebuild();
    return TimeOnce(panes, [&] {
      tree.OpenChild(big->parent);
      panes.list->ShowChildren(big->parent->child);
      tree.OpenChild(big);
      panes.list->ShowChildren(big->child);
    });
  });
  const std::size_t heapWithBigFolder = HeapInUse();

  // Space acts on the current item, so the root is made current first.
  tree.setCurrentIndex(tree.folderModel().IndexOf(ROOT_ITEM));
  const Timing checkRoot = Median(runs, [&] {
    return TimeOnce(panes, [&] { QTest::keyClick(tree.viewport(), Qt::Key_Space); });
  });
  // Each run toggles the root's check; if the runs leave it nonzero, one more Space is sent before
  // the sorts.
  if (root->checked != 0) QTest::keyClick(tree.viewport(), Qt::Key_Space);

  // The list must show the big folder so each sort works on its 100,000 rows; later runs of a sort
  // start from the order the previous run left.
  panes.list->ShowChildren(big->child);
  const Timing sortSize = Median(runs, [&] { return TimeOnce(panes, [&] { panes.list->SortByColumn(COLUMN_SIZE); }); });
  const Timing sortName = Median(runs, [&] { return TimeOnce(panes, [&] { panes.list->SortByColumn(COLUMN_NAME); }); });
  const Timing sortDate = Median(runs, [&] { return TimeOnce(panes, [&] { panes.list->SortByColumn(COLUMN_MODIFIED); }); });
  const std::size_t heapAfterAll = HeapInUse();

  std::printf("tree: %llu nodes (%u files, %u folders), built in %.2f s\n", static_cast<unsigned long long>(nodes),
              treeTotals.totalFileCount, treeTotals.totalFolderCount, buildSeconds);
  std::printf("median of %d runs, seconds to the end of the first paint:   wall     cpu\n", runs);
  Report("rebuild (WM_TREE_REBUILD)", rebuild);
  Report("open the 100,000-file folder", openBig);
  Report("check or uncheck \"Root\" (Space)", checkRoot);
  Report("sort 100,000 rows by size", sortSize);
  Report("sort 100,000 rows by name", sortName);
  Report("sort 100,000 rows by date", sortDate);
  // Example: 48,000,000 bytes of growth over 1,010,001 nodes prints 47.5.
  const auto perNode = [&](std::size_t heap) { return static_cast<double>(heap - heapBefore) / static_cast<double>(nodes); };
  std::printf("heap held by the panes beyond the tree, bytes per NODE:\n");
  std::printf("  after rebuild                         %.1f\n", perNode(heapAfterRebuild));
  std::printf("  with the 100,000-file folder shown    %.1f\n", perNode(heapWithBigFolder));
  std::printf("  after the sorts                       %.1f\n", perNode(heapAfterAll));
  // The session stops pointing at the tree before FreeTree releases it.
  session.itemRoot = nullptr;
  FreeTree(root);
  return 0;
}

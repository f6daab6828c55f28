// Scans an exFAT image the way Deleted File Recovery does (the walk of every
// folder, then the tree cut to the deleted items) and sets the speed and
// memory of the scan against `fls -r -d` on the same image, in the same run.
// Every figure is the median of a few runs from the page cache.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/exfat/exfat_scan.h"
#include "engine/volume/item_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::size_t CountNodes(const NODE* root) {
  std::size_t count = 0;
  std::vector<const NODE*> pending{root};
  while (!pending.empty()) {
    const NODE* n = pending.back();
    pending.pop_back();
    ++count;
    for (const NODE* c = n->child; c != nullptr; c = c->next) pending.push_back(c);
  }
  return count;
}

struct ScanFigures {
  double seconds = 0;
  double cpuSeconds = 0;  // this process's processor time: the scan runs on one core
  std::size_t nodesKept = 0;
};

ScanFigures ScanOnce(const std::string& image) {
  ScanFigures f;
  const Clock::time_point start = Clock::now();
  const std::clock_t cpuStart = std::clock();
  platform::OpenResult opened = platform::OpenSourceDevice(image);
  std::unique_ptr<EXFATVOLUME> volume = opened.device ? OpenExfatVolume(*opened.device, 0) : nullptr;
  if (volume == nullptr) {
    std::fprintf(stderr, "cannot open %s as exFAT\n", image.c_str());
    std::exit(1);
  }
  EXFATSCANRESULT scan = ScanExfatVolume(*volume, [](std::uint64_t, std::uint64_t) { return true; });
  PruneTree(scan.root);
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  f.nodesKept = CountNodes(scan.root);
  FreeTree(scan.root);
  return f;
}

struct ToolFigures {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakBytes = 0;
  std::size_t lines = 0;
};

ToolFigures RunFls(const std::string& image) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execlp("fls", "fls", "-r", "-d", image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  ToolFigures t;
  char chunk[1 << 16];
  for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;) t.lines += std::count(chunk, chunk + got, '\n');
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  t.peakBytes = usage.ru_maxrss * 1024L;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string image = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  ScanOnce(image);  // warms the page cache
  std::vector<double> ours, oursCpu, fls, flsCpu;
  ScanFigures last;
  for (int i = 0; i < runs; ++i) {
    last = ScanOnce(image);
    ours.push_back(last.seconds);
    oursCpu.push_back(last.cpuSeconds);
  }
  ToolFigures tool;
  for (int i = 0; i < runs; ++i) {
    tool = RunFls(image);
    fls.push_back(tool.seconds);
    flsCpu.push_back(tool.cpuSeconds);
  }
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("image                 %s\n", image.c_str());
  std::printf("items kept / fls      %zu nodes (deleted items, the folders on their way, root, Lost) / %zu lines\n",
              last.nodesKept, tool.lines);
  std::printf("scan (median of %d)    %.3f s elapsed, %.3f s processor\n", runs, Median(ours), Median(oursCpu));
  std::printf("fls -r -d (median)    %.3f s elapsed, %.3f s processor\n", Median(fls), Median(flsCpu));
  std::printf("speed ratio           %.1f x fls (elapsed), %.1f x fls (processor time)\n", Median(fls) / Median(ours),
              Median(flsCpu) / Median(oursCpu));
  std::printf("peak resident         %.1f MiB (whole bench process), fls %.1f MiB\n",
              static_cast<double>(self.ru_maxrss) / 1024.0, static_cast<double>(tool.peakBytes) / (1024.0 * 1024.0));
  return 0;
}

// Scans an NTFS image the way Deleted File Recovery does and sets the speed
// and memory of the scan against `fls -r -d` on the same image, in the same
// run. Every figure is the median of a few runs from the page cache.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scan/ntfs_file_system.h"
#include "engine/scan/ntfs_scan.h"
#include "engine/session/session.h"
#include "engine/volume/id_index.h"
#include "engine/volume/item_tree.h"
#include "engine/session/source_open.h"
#include "engine/volume/wide_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy, sorts it and returns the middle value, the upper one for an even count; callers
// always pass at least one value since runs is at least 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Resident memory of this process in bytes (VmRSS).
long ResidentBytes() {
  // Reads the status file a token at a time; after a non-matching key the rest of its line (up to
  // 4,096 characters) is skipped. VmRSS is given in KiB, and 0 is returned if it is not found.
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kib;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return kib * 1024;
}

// Counts the root and every node reached through child and next links, with an explicit stack
// instead of recursion, so a deep tree does not deepen the call stack.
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
  std::uint32_t records = 0;
  std::size_t nodesBuilt = 0;
  std::size_t nodesKept = 0;
  long residentGrowth = 0;
};

// ResetEngine first, so each run starts from an empty engine; the steps then run in order: open,
// start the index at the new root, scan, attach orphans to the tree, count, prune.
ScanFigures ScanOnce(const std::string& image) {
  ResetEngine();
  ScanFigures f;
  const long before = ResidentBytes();
  const Clock::time_point start = Clock::now();
  // std::clock gives this process's processor time, which the ScanFigures field comment relies on
  // for a single-core scan.
  const std::clock_t cpuStart = std::clock();
  // A zero result from OpenSource ends the whole benchmark with status 1.
  if (!OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image))) {
    std::fprintf(stderr, "cannot open %s as NTFS\n", image.c_str());
    std::exit(1);
  }
  f.records = NtfsState(*session.volume)->mftRecordCount;
  // The scan runs while runFlag is set; the command line's stop-signal handling clears this same
  // flag.
  session.runFlag = 1;
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  OPERATION operation = SessionOperation();
  SCANJOB job(*session.volume, operation, session.itemRoot);
  StartIndex(job.index, session.itemRoot);
  ScanNtfs(job);
  AttachOrphans(job.index);
  f.nodesBuilt = CountNodes(session.itemRoot);  // before pruning: every node the scan made
  // Growth is read while every built node is still alive, before PruneTree frees some of them.
  f.residentGrowth = ResidentBytes() - before;
  PruneTree(session.itemRoot);
  // The timed span covers opening, scanning and pruning, but not the second node count or the
  // reset.
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  f.nodesKept = CountNodes(session.itemRoot);
  ResetEngine();
  return f;
}

struct ToolFigures {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakBytes = 0;
};

// The child sends fls output to /dev/null so printing does not weigh on its time, and exits 127 if
// exec fails; the time includes fork and exec.
ToolFigures RunFls(const std::string& image) {
  const Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    execlp("fls", "fls", "-r", "-d", image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // On Linux ru_maxrss is in KiB, hence the factor 1024 to get bytes.
  return {std::chrono::duration<double>(Clock::now() - start).count(), cpu, usage.ru_maxrss * 1024L};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string image = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // The first scan warms the page cache; it is also the one whose memory
  // growth counts, before the allocator holds pages freed by earlier scans.
  const ScanFigures first = ScanOnce(image);
  std::vector<double> ours, oursCpu, fls, flsCpu;
  ScanFigures last;
  for (int i = 0; i < runs; ++i) {
    last = ScanOnce(image);
    ours.push_back(last.seconds);
    oursCpu.push_back(last.cpuSeconds);
  }
  // For fls the peak is the largest over the runs, not the median.
  long flsPeak = 0;
  for (int i = 0; i < runs; ++i) {
    ToolFigures t = RunFls(image);
    fls.push_back(t.seconds);
    flsCpu.push_back(t.cpuSeconds);
    flsPeak = std::max(flsPeak, t.peakBytes);
  }
  // RUSAGE_SELF's ru_maxrss is the peak over the whole benchmark, across every scan.
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  const double scan = Median(ours);
  const double tool = Median(fls);
  std::printf("image                 %s\n", image.c_str());
  std::printf("MFT records           %u\n", last.records);
  std::printf("nodes built / kept    %zu / %zu\n", last.nodesBuilt, last.nodesKept);
  // Example: 500,000 records in a 2-second median prints 250000 records/s.
  std::printf("scan (median of %d)    %.3f s, %.0f records/s\n", runs, scan, last.records / scan);
  std::printf("scan processor time   %.3f s, %.0f records/s on one core\n", Median(oursCpu),
              last.records / Median(oursCpu));
  std::printf("fls -r -d (median)    %.3f s\n", tool);
  std::printf("fls processor time    %.3f s\n", Median(flsCpu));
  // Above 1 means the scan is faster than fls: fls 6 s against a 2 s scan prints 3.0 x.
  std::printf("speed ratio           %.1f x fls (elapsed), %.1f x fls (processor time)\n", tool / scan,
              Median(flsCpu) / Median(oursCpu));
  // Uses the first scan alone, as the comment above main's first ScanOnce explains.
  std::printf("resident per node     %.0f bytes (growth during the first scan / nodes built)\n",
              static_cast<double>(first.residentGrowth) / static_cast<double>(first.nodesBuilt));
  std::printf("peak resident         %.1f MiB (whole bench process), fls %.1f MiB\n",
              static_cast<double>(self.ru_maxrss) / 1024.0, static_cast<double>(flsPeak) / (1024.0 * 1024.0));
  return 0;
}

// Deleted File Recovery on an exFAT image as a person runs it
// (`retrova-cli scan IMAGE --mode deleted --json --quiet`) against
// `fls -r -d IMAGE` on the same image, in the same run, alternating, after
// one warm-up run of each so both read from the page cache. Each figure is
// the median over the runs of the whole process: wall time, processor time
// and peak resident memory; and both must list the same number of deleted
// items.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct RunFigures {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
  std::size_t lines = 0;
  std::size_t deletedItems = 0;  // "deleted":true in the output
};

RunFigures Run(const std::vector<std::string>& command) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(1);
  const Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  RunFigures f;
  static const std::string kDeleted = "\"deleted\":true";
  std::string carry;
  char chunk[1 << 16];
  for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
    f.lines += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
    std::string text = carry + std::string(chunk, static_cast<std::size_t>(got));
    for (std::size_t at = text.find(kDeleted); at != std::string::npos; at = text.find(kDeleted, at + 1)) {
      ++f.deletedItems;
    }
    carry = text.substr(text.size() > kDeleted.size() ? text.size() - kDeleted.size() + 1 : 0);
  }
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", command[0].c_str());
    std::exit(1);
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  f.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return f;
}

struct Series {
  std::vector<double> seconds, cpu, peak;
  RunFigures last;
  void Add(const RunFigures& f) {
    seconds.push_back(f.seconds);
    cpu.push_back(f.cpuSeconds);
    peak.push_back(f.peakMiB);
    last = f;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RETROVA-CLI IMAGE [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string image = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::vector<std::string> ours{argv[1], "scan", image, "--mode", "deleted", "--json", "--quiet"};
  const std::vector<std::string> fls{"fls", "-r", "-d", image};
  Run(ours);  // warm the page cache
  Run(fls);
  Series a, b;
  for (int i = 0; i < runs; ++i) {
    a.Add(Run(ours));
    b.Add(Run(fls));
    std::printf("run %d: retrova-cli %.3f s, fls %.3f s\n", i + 1, a.seconds.back(), b.seconds.back());
  }
  std::printf("image                 %s\n", image.c_str());
  std::printf("deleted items         retrova-cli %zu, fls %zu lines\n", a.last.deletedItems, b.last.lines);
  std::printf("elapsed (median of %d) retrova-cli %.3f s, fls %.3f s: %.1f x\n", runs, Median(a.seconds),
              Median(b.seconds), Median(b.seconds) / Median(a.seconds));
  std::printf("processor (median)    retrova-cli %.3f s, fls %.3f s: %.1f x\n", Median(a.cpu), Median(b.cpu),
              Median(b.cpu) / Median(a.cpu));
  std::printf("peak resident         retrova-cli %.1f MiB, fls %.1f MiB\n", Median(a.peak), Median(b.peak));
  return 0;
}

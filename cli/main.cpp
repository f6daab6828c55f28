// retrova-cli: the recovery engine from the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/options.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const Arguments&);
};

constexpr Command kCommands[] = {
    {"info", RunInfo},
    {"scan", RunScan},
    {"list", RunList},
    {"image", RunImage},
    {"recover", RunRecover},
    {"types", RunTypes},
    {"drives", RunDrives},
};

constexpr const char* kUsage =
    "usage:\n"
    "  retrova-cli info SOURCE [--physical] [--json]\n"
    "  retrova-cli scan SOURCE [--mode deleted|format|advanced] [--types EXT,...|--all-types]\n"
    "                  [--file-size N[KB|MB|GB]] [--catalogue FILE] [--physical]\n"
    "                  [--save-scan FILE.qvs] [--json] [--quiet]\n"
    "  retrova-cli list FILE.qvs [--json]\n"
    "  retrova-cli image SOURCE OUT.qvi [--resume] [--retries N] [--sparse-ok] [--physical] [--quiet]\n"
    "  retrova-cli recover SOURCE|FILE.qvs --to DIR [scan options] [--select GLOB]... [--json] [--quiet]\n"
    "  retrova-cli types [--catalogue FILE] [--json]\n"
    "  retrova-cli drives [--json]\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? EXIT_USAGE : EXIT_DONE;
  }
  Arguments args(argv + 2, argv + argc);
  InstallInterruptHandler();
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) != 0) continue;
    try {
      return command.run(args);
    } catch (const UsageError& error) {
      std::fprintf(stderr, "retrova-cli %s: %s\n%s", command.name, error.what(), kUsage);
      return EXIT_USAGE;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Error: %s\n", error.what());
      return EXIT_FAILED;
    }
  }
  std::fprintf(stderr, "retrova-cli: unknown command '%s'\n%s", argv[1], kUsage);
  return EXIT_USAGE;
}

// retrova-cli: the recovery engine from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "platform/system_error.h"

namespace {

// The options the scan command lists in its help; recover prints them again under "scan options:"
// because its synopsis only says "[scan options]" and its own options text leaves them out.
constexpr const char* kScanOptions =
    "  --mode deleted|format|advanced  Deleted File Recovery (default), Format Recovery, Advanced File Recovery\n"
    "  --types EXT,...        the file types to search for by signature (format and advanced)\n"
    "  --all-types            every type of the catalogue\n"
    "  --file-size N[KB|MB|GB]  the size given to found files whose end is unknown (default 1KB)\n"
    "  --catalogue FILE       the signature catalogue (default: beside the program)\n"
    "  --physical             open SOURCE as a whole disk (implied by --mode advanced)\n"
    "  --partition N          open partition N of a disk (numbered as info lists them)\n"
    "  --offset SECTOR        open the volume at SECTOR of SOURCE (its own sectors, as volumes lists them)\n"
    "  Without either, a disk with one volume is scanned there; with several, they are listed.\n"
    "  --quiet                no progress on stderr\n";

// One row of the command table: Run compares the first argument with name, hands the remaining
// arguments to run, and prints usage in the general usage, in the command's help and after a
// UsageError.
struct Command {
  const char* name;
  // Returns the process exit status for the command.
  int (*run)(const Arguments&);
  const char* usage;    // the synopsis lines
  const char* options;  // one line per option
};

// The order here is the order of the lines in Usage(), and Run searches it front to back by exact
// name.
const Command kCommands[] = {
    {"info", RunInfo, "retrova-cli info SOURCE [--physical | --partition N | --offset SECTOR] [--json] [--quiet]\n",
     "  --physical             open SOURCE as a whole disk\n"
     "  --partition N          show the volume of partition N of a disk\n"
     "  --offset SECTOR        show the volume at SECTOR (the source's own sectors, as volumes lists them)\n"
     "  --json                 one JSON document on stdout\n"
     "  --quiet                no progress on stderr\n"
     "  A disk (a partition table in its first sectors) lists its partitions.\n"},
    {"scan", RunScan,
     "retrova-cli scan SOURCE [--mode deleted|format|advanced] [--types EXT,...|--all-types]\n"
     "                 [--file-size N[KB|MB|GB]] [--catalogue FILE]\n"
     "                 [--physical | --partition N | --offset SECTOR]\n"
     "                 [--save-scan FILE.qvs] [--json] [--quiet]\n",
     kScanOptions},
    {"list", RunList, "retrova-cli list FILE.qvs [--json] [--quiet]\n",
     "  --json                 one JSON document on stdout\n"
     "  --quiet                no progress on stderr\n"},
    {"image", RunImage,
     "retrova-cli image SOURCE OUT.qvi [--resume] [--retries N] [--sparse-ok]\n"
     "                  [--physical | --partition N | --offset SECTOR] [--quiet]\n",
     "  --resume               go on with an earlier image from the map beside it\n"
     "  --retries N            passes over the bad sectors at the end (default 0)\n"
     "  --sparse-ok            image even where only a sparse image would fit the destination\n"
     "  --physical             open SOURCE as a whole disk\n"
     "  --partition N          image the volume of partition N of a disk\n"
     "  --offset SECTOR        image the volume at SECTOR (the source's own sectors, as volumes lists them)\n"
     "  --quiet                no progress on stderr\n"},
    {"recover", RunRecover,
     "retrova-cli recover SOURCE|FILE.qvs --to DIR [scan options] [--select GLOB]... [--json] [--quiet]\n",
     "  --to DIR               the folder the save folder is made in\n"
     "  --select GLOB          save only the items whose path matches (repeatable)\n"
     "  --json                 one JSON document on stdout\n"},
    {"types", RunTypes, "retrova-cli types [--catalogue FILE] [--json] [--quiet]\n",
     "  --catalogue FILE       the signature catalogue (default: beside the program)\n"
     "  --json                 one JSON document on stdout\n"
     "  --quiet                no progress on stderr\n"},
    {"drives", RunDrives, "retrova-cli drives [--json] [--quiet]\n",
     "  --json                 one JSON document on stdout\n"
     "  --quiet                no progress on stderr\n"},
    {"volumes", RunVolumes, "retrova-cli volumes SOURCE [--json] [--quiet]\n",
     "  Reads SOURCE once from start to end and lists every volume whose boot sector or\n"
     "  backup boot sector is found, whether or not a partition entry describes it.\n"
     "  Ctrl-C stops the search and lists what was found.\n"
     "  --json                 one JSON document on stdout\n"
     "  --quiet                no progress on stderr\n"},
};

// Each usage string already ends in "\n", and its continuation lines carry their own indentation,
// so only the first line of each synopsis gets the two-space indent added here.
std::string Usage() {
  std::string text = "usage:\n";
  for (const Command& command : kCommands) text += std::string("  ") + command.usage;
  return text + "  retrova-cli COMMAND --help\n  retrova-cli --version\n";
}

// Only recover gets kScanOptions appended; every other command's options text is complete on its
// own.
std::string CommandHelp(const Command& command) {
  std::string text = std::string("usage: ") + command.usage + "\noptions:\n" + command.options;
  if (std::strcmp(command.name, "recover") == 0) text += std::string("scan options:\n") + kScanOptions;
  return text;
}

// Looks at every argument, not only the first, so "--help" or "-h" anywhere after the command
// shows help instead of running it, even where it would otherwise be taken as an option's value.
bool AsksForHelp(const Arguments& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// Output that never reached stdout (a full disk, a closed stream) fails the
// command, said on stderr: a script must not take a cut-off listing for all of it.
int WithOutputChecked(int status) {
  // fflush pushes out buffered output now, so a write error shows up before exit; errno is read at
  // once, before another call can overwrite it.
  const int error = std::fflush(stdout) != 0 ? errno : 0;
  // ferror also catches a write that failed earlier, whose errno is long gone; in that case the
  // message says only that a write failed.
  if (error == 0 && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "Error: the output could not be written to stdout: %s\n",
               error != 0 ? platform::SystemErrorText(error).c_str() : "a write failed");
  // Only a successful status becomes EXIT_FAILED; usage, stopped or failed statuses are kept, so
  // the first cause stays the exit code.
  return status == EXIT_DONE ? EXIT_FAILED : status;
}

int Run(const Arguments& all) {
  const std::string name = all.empty() ? std::string() : all.front();
  // No arguments at all is a usage error, and the text goes to stderr; an explicit --help or -h is
  // a success, and the text goes to stdout.
  if (all.empty() || name == "--help" || name == "-h") {
    std::fputs(Usage().c_str(), all.empty() ? stderr : stdout);
    return all.empty() ? EXIT_USAGE : EXIT_DONE;
  }
  if (name == "--version") {
    std::printf("retrova-cli %s\n", RETROVA_VERSION);
    return EXIT_DONE;
  }
  // The command's name is dropped; each run function sees only its own arguments.
  Arguments args(all.begin() + 1, all.end());
  // Installed before dispatch, so every command runs with it in place.
  InstallInterruptHandler();
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    // Help is handled before the command parses anything, so it works even next to arguments the
    // command would reject.
    if (AsksForHelp(args)) {
      std::fputs(CommandHelp(command).c_str(), stdout);
      return EXIT_DONE;
    }
    // UsageError is caught before std::exception because it derives from it; in the other order a
    // usage mistake would print as "Error:" with EXIT_FAILED and no synopsis.
    try {
      return command.run(args);
    } catch (const UsageError& error) {
      std::fprintf(stderr, "retrova-cli %s: %s\nusage: %s", command.name, error.what(), command.usage);
      return EXIT_USAGE;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Error: %s\n", error.what());
      return EXIT_FAILED;
    }
  }
  // Reached only when no row's name matched.
  std::fprintf(stderr, "retrova-cli: unknown command '%s'\n%s", name.c_str(), Usage().c_str());
  return EXIT_USAGE;
}

}  // namespace

// The standard streams and the console are set up before any argument is read or anything printed,
// and WithOutputChecked wraps every path, help and version output included.
int main(int argc, char** argv) {
  platform::ReserveStandardStreams();
  platform::UseUtf8Console();
  return WithOutputChecked(Run(platform::ProgramArguments(argc, argv)));
}

#pragma once
// One function per command; each takes the words after the command name and
// returns the process exit status.
#include <string>
#include <vector>

enum ExitStatus : int {
  EXIT_DONE = 0,
  EXIT_FAILED = 1,
  EXIT_USAGE = 2,
  EXIT_STOPPED = 130,
};

using Arguments = std::vector<std::string>;

int RunInfo(const Arguments& args);
int RunScan(const Arguments& args);
int RunList(const Arguments& args);
int RunImage(const Arguments& args);
int RunRecover(const Arguments& args);
int RunTypes(const Arguments& args);
int RunDrives(const Arguments& args);
int RunVolumes(const Arguments& args);

/*
 * Runs external programs in a forked child whose stdout and stderr share one pipe, and builds the
 * tool lookup and the must-succeed run on top of that.
 */
#include "tests/support/tools.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <random>

ToolResult RunTool(const std::vector<std::string>& argv) {
  ToolResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child adds /sbin and /usr/sbin to PATH before execvp, which are the same places HaveTool
    // looks.
    std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/sbin:/usr/sbin";
    ::setenv("PATH", path.c_str(), 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent closed its write end above, so this loop reaches end of file once the child closes
  // the pipe.
  std::array<char, 4096> chunk;
  ssize_t got;
  while ((got = ::read(pipeFds[0], chunk.data(), chunk.size())) > 0) result.output.append(chunk.data(), static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal reports -1, the same as one that never started; a failed exec
  // reports 127.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HaveTool(const std::string& name) {
  return RunTool({"sh", "-c", "command -v " + name + " >/dev/null || test -x /sbin/" + name + " || test -x /usr/sbin/" + name}).status == 0;
}

std::string MustRun(const std::vector<std::string>& argv) {
  ToolResult result = RunTool(argv);
  std::string line;
  for (const std::string& a : argv) line += a + " ";
  EXPECT_EQ(result.status, 0) << line << "\n" << result.output;
  return result.output;
}


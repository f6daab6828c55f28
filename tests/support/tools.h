#pragma once
// Running the real formatting and inspection tools from tests.
#include <filesystem>
#include <string>
#include <vector>

struct ToolResult {
  int status = -1;     // exit status; -1 when it could not run
  std::string output;  // stdout and stderr together
};

// Runs argv without a shell and collects its output.
ToolResult RunTool(const std::vector<std::string>& argv);
// True when the program is on PATH (or under /sbin, /usr/sbin).
bool HaveTool(const std::string& name);
// Runs argv and fails the current test when it does not exit 0.
std::string MustRun(const std::vector<std::string>& argv);

// An empty file of the given size.
void MakeSparseFile(const std::filesystem::path& file, std::uint64_t bytes);
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file);
void WriteWholeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
// Deterministic pseudo-random bytes for file contents.
std::vector<std::uint8_t> SeededBytes(std::size_t count, std::uint32_t seed);
// Path of a program built beside the tests.
std::filesystem::path BuiltProgram(const std::string& name);

#pragma once
// The command line as positional words and --options.
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  std::vector<std::string> words;                          // positional arguments after the command
  std::map<std::string, std::vector<std::string>> values;  // --name VALUE, repeatable
  std::vector<std::string> flags;                          // --name without a value

  bool Has(const std::string& flag) const;
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> All(const std::string& name) const;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// valueOptions names the options that take a value; any other --word is a flag.
// Unknown options raise UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                             const std::vector<std::string>& flagOptions);

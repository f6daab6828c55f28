/*
 * Splits the arguments after a command into positional words, repeatable valued options and flags
 * in one left-to-right pass; the three CommandLine lookups then answer from what that pass stored.
 */
#include "cli/options.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool CommandLine::Has(const std::string& flag) const { return Contains(flags, flag); }

std::optional<std::string> CommandLine::Value(const std::string& name) const {
  auto found = values.find(name);
  // With a repeated option the last one wins: "--mode format --mode advanced" gives "advanced".
  if (found == values.end() || found->second.empty()) return std::nullopt;
  return found->second.back();
}

std::vector<std::string> CommandLine::All(const std::string& name) const {
  auto found = values.find(name);
  return found == values.end() ? std::vector<std::string>{} : found->second;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                             const std::vector<std::string>& flagOptions) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything not starting with "--", including "-h", "-" and "--" itself, is a word; "--" does
    // not end option parsing, so later "--x" arguments are still options.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      line.words.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    // Split at the first '=', so "--to=a=b" gives the value "a=b", and "--mode=" gives an empty
    // value.
    if (auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (Contains(valueOptions, name)) {
      // The next argument is taken as the value even when it starts with "--": "--to --json" sets
      // --to to "--json".
      if (!inlineValue && i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
      line.values[name].push_back(inlineValue ? *inlineValue : args[++i]);
    } else if (Contains(flagOptions, name) && !inlineValue) {
      line.flags.push_back(name);
    } else {
      throw UsageError("unknown option --" + name);
    }
  }
  return line;
}

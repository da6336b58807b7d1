// SPDX-License-Identifier: MIT
// The command line of a program that takes options, its own flags and
// operands: "--help" and "--version" answer at once, "--" makes every later
// word an operand, any other word that starts with "-" (but "-" alone) is
// an unknown option.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/printable.h"
#include "common/standard_streams.h"
#include "common/version.h"

namespace common {

struct Arguments {
  // What ended the reading before the last word, if anything: the first
  // such word counts.
  enum class Stop { kNone, kHelp, kVersion, kUnknownOption, kTooManyOperands } stop = Stop::kNone;
  const char* unknown = nullptr;        // with kUnknownOption: the option as given
  std::vector<std::string_view> flags;  // the program's own flags that were given
  std::vector<const char*> operands;

  bool Has(std::string_view flag) const {
    for (const std::string_view given : flags)
      if (given == flag) return true;
    return false;
  }
};

// Reads argv[1..] in order; `flags` are the options the program takes
// beside --help and --version, and an operand past `max_operands` ends the
// reading as too many.
inline Arguments ReadArguments(int argc, char** argv, std::initializer_list<std::string_view> flags,
                               std::size_t max_operands = std::numeric_limits<std::size_t>::max()) {
  Arguments args;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const std::string_view word = arg;
    if (options && word == "--help") {
      args.stop = Arguments::Stop::kHelp;
      return args;
    }
    if (options && word == "--version") {
      args.stop = Arguments::Stop::kVersion;
      return args;
    }
    bool flag = false;
    for (const std::string_view own : flags) flag = flag || (options && word == own);
    if (flag) {
      args.flags.push_back(word);
    } else if (options && word == "--") {
      options = false;
    } else if (options && word.size() > 1 && word[0] == '-') {
      args.stop = Arguments::Stop::kUnknownOption;
      args.unknown = arg;
      return args;
    } else if (args.operands.size() == max_operands) {
      args.stop = Arguments::Stop::kTooManyOperands;
      return args;
    } else {
      args.operands.push_back(arg);
    }
  }
  return args;
}

// Answers a reading that stopped: the usage, or "PROGRAM (Kora kit)
// VERSION", on standard output (exit 0, or 1 after a lost write); an
// unknown option or too many operands on standard error with the usage
// (exit 2). No answer: the program is to run.
inline std::optional<int> AnswerStop(const Arguments& args, StandardOutput& out, const char* program,
                                     const char* usage) {
  switch (args.stop) {
    case Arguments::Stop::kNone:
      return std::nullopt;
    case Arguments::Stop::kHelp:
      out.Write(usage);
      return out.lost() ? 1 : 0;
    case Arguments::Stop::kVersion:
      out.Write(std::string(program) + " (Kora kit) " KORA_VERSION "\n");
      return out.lost() ? 1 : 0;
    case Arguments::Stop::kUnknownOption:
      std::fprintf(stderr, "%s: unknown option '%s'\n%s", program, Printable(args.unknown).c_str(),
                   usage);
      return 2;
    case Arguments::Stop::kTooManyOperands:
      std::fputs(usage, stderr);
      return 2;
  }
  return 2;
}

}  // namespace common

// SPDX-License-Identifier: MIT
// krbdump: checks a configuration file and prints its bindings as a script
// that compiles to the same bindings, or as a picture of the keymap.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/arguments.h"
#include "common/guarded_main.h"
#include "common/printable.h"
#include "common/standard_streams.h"
#include "common/version.h"
#include "krb_html.h"
#include "krb_image.h"

namespace {

constexpr char kUsage[] =
    "usage: krbdump [--html] FILE\n"
    "       krbdump --help | --version\n"
    "Checks the configuration file FILE and prints its bindings as a script,\n"
    "or with --html as one HTML page with a keyboard for each modifier layer.\n";

// Exit codes.
constexpr int kDone = 0;
constexpr int kFailed = 1;  // unreadable or faulty file, output not written
constexpr int kBadUsage = 2;
// Some bindings cannot be written in a script: a key no script can write,
// or a call of a command that is not built in.
constexpr int kBindingsLost = 3;

common::StandardOutput standard_output("krbdump");

int Finish(int code) { return standard_output.lost() ? kFailed : code; }

void Put(const std::string& text) { standard_output.Write(text); }

int Run(int argc, char** argv) {
  // Past a file-size limit a write fails (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const common::Arguments args = common::ReadArguments(argc, argv, {"--html"}, 1);
  if (const auto answer = common::AnswerStop(args, standard_output, "krbdump", kUsage)) return *answer;
  const bool html = args.Has("--html");
  const char* name = args.operands.empty() ? nullptr : args.operands[0];
  if (name == nullptr) {
    std::fputs(kUsage, stderr);
    return kBadUsage;
  }
  // The name as messages show it: its control bytes as \ooo.
  const std::string shown = common::Printable(name);
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "krbdump: %s: cannot open the file\n", shown.c_str());
    return kFailed;
  }
  // Never more than one byte past the largest file: a larger file, or a
  // device without end, is refused by the size check at once. read() turns
  // a failing read (a directory, say) into badbit; reading through stream
  // iterators would let the exception out.
  std::vector<std::uint8_t> bytes(krbdump::kReadLimit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    std::fprintf(stderr, "krbdump: %s: cannot read the file\n", shown.c_str());
    return kFailed;
  }
  krbdump::Image image;
  krbdump::Fault fault;
  if (!krbdump::ReadImage(bytes, image, fault)) {
    std::fprintf(stderr, "krbdump: %s: offset %zu: %s\n", shown.c_str(), fault.offset,
                 common::Printable(fault.what).c_str());
    return kFailed;
  }
  if (html) {
    Put(krbdump::HtmlPage(name, image));
    return Finish(kDone);
  }
  std::vector<std::uint16_t> lost;
  std::vector<std::string> foreign;
  Put(krbdump::Heading(name, image) + krbdump::DumpScript(image, &lost, &foreign));
  const int code = Finish(kDone);
  if (code != kDone || (lost.empty() && foreign.empty())) return code;
  if (!lost.empty()) {
    std::string codes;
    for (std::uint16_t key : lost) codes += (codes.empty() ? "" : ", ") + std::to_string(key);
    std::fprintf(stderr,
                 "krbdump: %s: key code%s %s cannot be written in a script; %s bindings are left "
                 "as comments\n",
                 shown.c_str(), lost.size() == 1 ? "" : "s", codes.c_str(),
                 lost.size() == 1 ? "its" : "their");
  }
  if (!foreign.empty()) {
    // The names are identifiers: nothing in them needs escaping.
    std::string names;
    for (const std::string& command : foreign) names += (names.empty() ? "" : ", ") + command;
    const bool one = foreign.size() == 1;
    std::fprintf(stderr,
                 "krbdump: %s: %s %s %s no built-in command%s; %s bindings are left as comments\n",
                 shown.c_str(), one ? "command" : "commands", names.c_str(), one ? "is" : "are",
                 one ? "" : "s", one ? "its" : "their");
  }
  return kBindingsLost;
}

}  // namespace

int main(int argc, char** argv) { return common::RunGuarded("krbdump", Run, argc, argv); }

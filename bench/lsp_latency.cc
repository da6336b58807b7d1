// SPDX-License-Identifier: MIT
// bench_lsp SCRIPT CHANGES: the language server on a large script. Prints
// four figures on one line: the median in-process compile time of the
// script (microseconds), the median time from a one-character change
// arriving to its diagnostics being sent (microseconds), and the server's
// resident memory (KiB) after the first hundred changes and after all.
// Each change is followed by one compile of the same text, so both medians
// come from the same stretch of a shared machine's time.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framing.h"
#include "kora/compile.h"
#include "kora/driver.h"
#include "server.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CompileMicros(const std::string& script) {
  const auto start = Clock::now();
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = "BENCH.KRS";
  c->driver.output = kora::DiscardImage;
  kora::CompileText(*c, script);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_lsp SCRIPT CHANGES\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int changes = std::max(101, std::atoi(argv[2]));
  const std::string uri = "file:///bench/real.krs";

  Clock::time_point published;
  std::size_t publications = 0;
  lsp::Server server([&](std::string_view bytes) {
    if (bytes.find("publishDiagnostics") != std::string_view::npos) {
      published = Clock::now();
      ++publications;
    }
  });
  const auto send = [&](const json& message) { server.Feed(lsp::Frame(message.dump())); };
  send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}});
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument",
           {{"uri", uri}, {"languageId", "kora"}, {"version", 1}, {"text", script}}}}}});

  // The change: one letter inside the first comment, turned back and forth,
  // so the script keeps its size.
  const std::size_t open = script.find("/*");
  std::size_t at = open == std::string::npos ? script.size() : open + 2;
  while (at < script.size() && !std::isalpha(static_cast<unsigned char>(script[at])) &&
         script.compare(at, 2, "*/") != 0)
    ++at;
  if (at >= script.size() || !std::isalpha(static_cast<unsigned char>(script[at]))) {
    std::fprintf(stderr, "bench_lsp: the script needs a comment with a letter in it\n");
    return 2;
  }
  const std::size_t line =
      static_cast<std::size_t>(std::count(script.begin(), script.begin() + at, '\n'));
  const std::size_t column = at - (script.rfind('\n', at) + 1);
  std::string text = script;
  std::vector<double> compiles;
  std::vector<double> latencies;
  long early = 0;
  for (int i = 0; i < changes; ++i) {
    const json range = {{"start", {{"line", line}, {"character", column}}},
                        {"end", {{"line", line}, {"character", column + 1}}}};
    const std::string message =
        lsp::Frame(json{{"jsonrpc", "2.0"},
                        {"method", "textDocument/didChange"},
                        {"params",
                         {{"textDocument", {{"uri", uri}, {"version", i + 2}}},
                          {"contentChanges", {{{"range", range}, {"text", i % 2 ? "x" : "y"}}}}}}}
                       .dump());
    const std::size_t before = publications;
    const auto start = Clock::now();
    server.Feed(message);
    if (publications != before + 1) {
      std::fprintf(stderr, "bench_lsp: change %d published nothing\n", i);
      return 1;
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(published - start).count());
    text[at] = i % 2 ? 'x' : 'y';
    compiles.push_back(CompileMicros(text));
    if (i == 99) early = ResidentKib();
  }
  std::printf("%.1f %.1f %ld %ld\n", Median(compiles), Median(latencies), early, ResidentKib());
  return 0;
}

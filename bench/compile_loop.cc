// SPDX-License-Identifier: MIT
// bench_compile SCRIPT RUNS: compiles the script in-process RUNS times,
// through the program's own way into a compile as the fuzz target does, and
// prints the median time of one compile in microseconds. Without a process
// start the fixed cost of every compile (the built-in vocabulary) shows,
// which is what a fuzz campaign of tiny inputs pays per run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kora/compile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_compile SCRIPT RUNS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int runs = std::max(1, std::atoi(argv[2]));
  std::vector<double> times;
  for (int i = 0; i <= runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto c = std::make_unique<kora::Compile>();
    c->driver.InputPath = "BENCH.KRS";
    c->driver.OutputPath = "BENCH.KRB";
    c->driver.output = kora::DiscardImage;
    kora::CompileText(*c, script);
    const auto end = std::chrono::steady_clock::now();
    if (i > 0) times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.1f\n", times[times.size() / 2]);
  return 0;
}

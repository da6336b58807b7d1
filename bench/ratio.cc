// SPDX-License-Identifier: MIT
// bench_ratio RUNS COMMAND BASELINE: runs the two commands in turn, RUNS
// times each after one warm-up run each, and prints their median wall times
// in milliseconds, the ratio of the medians, the ratio of the median
// processor times (user and system, of every process of the command), and
// the ratio of the fastest runs (the ones other load disturbed least). Taking turns exposes both
// to the same load on a shared machine, so the ratio holds where the times
// do not. A command with a pipe or a redirection runs under /bin/sh; a plain
// one is started directly, so a run of a few milliseconds is not dominated
// by the shell.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Times {
  double wall;
  double cpu;
};

double Millis(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

Times RunOnce(const std::string& command) {
  const bool shell = command.find_first_of("|<>") != std::string::npos;
  std::vector<std::string> words;
  if (shell) {
    words = {"/bin/sh", "-c", command};
  } else {
    std::istringstream in(command);
    for (std::string w; in >> w;) words.push_back(w);
  }
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) std::exit(2);
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (!shell) dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "bench_ratio: cannot run: %s\n", command.c_str());
    std::exit(2);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          Millis(usage.ru_utime) + Millis(usage.ru_stime)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_ratio RUNS COMMAND BASELINE\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  RunOnce(argv[2]);
  RunOnce(argv[3]);
  std::vector<double> a, b, ca, cb;
  for (int i = 0; i < runs; ++i) {
    const Times x = RunOnce(argv[2]);
    const Times y = RunOnce(argv[3]);
    a.push_back(x.wall);
    b.push_back(y.wall);
    ca.push_back(x.cpu);
    cb.push_back(y.cpu);
  }
  const double ma = Median(a), mb = Median(b);
  const double best = *std::min_element(a.begin(), a.end()) / *std::min_element(b.begin(), b.end());
  std::printf("%.3f %.3f %.3f %.3f %.3f\n", ma, mb, ma / mb, Median(ca) / Median(cb), best);
  return 0;
}

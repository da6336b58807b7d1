// SPDX-License-Identifier: MIT
// The built programs, run as processes through pipes.
#include "support/process.h"
#include "support/stream_records.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace kora_test;

using namespace std::chrono_literals;

// The peak resident set of a live process, in KiB, from /proc (-1 if unknown).
long ReadHwmKb(pid_t Pid) {
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  std::string Key;
  while (Status >> Key) {
    long Kb;
    if (Key == "VmHWM:" && Status >> Kb) return Kb;
  }
  return -1;
}

struct RunOptions {
  Output Out =
      Output::Collect;  // Count: the output is only counted; ClosedReader: closed before the start
  long* HwmKb = nullptr;  // the program's peak resident set once all input was written
  int DeadlineSeconds = 60;
};

// Writes the input through `Feed` (given the pipe's write end) into the
// program's standard input and collects its output.
Outcome RunProgram(const char* Path, const std::function<void(int)>& Feed,
                   const RunOptions& Opt = {}) {
  return RunChild({.program = Path,
                   .input = Input::Feed,
                   .feed =
                       [&](int Fd, pid_t Child) {
                         Feed(Fd);
                         if (Opt.HwmKb != nullptr) {
                           // The program is still alive, waiting for more input; the pipe holds
                           // at most 64 KiB of what was written.
                           std::this_thread::sleep_for(50ms);
                           *Opt.HwmKb = ReadHwmKb(Child);
                         }
                       },
                   .output = Opt.Out,
                   .timeout_seconds = Opt.DeadlineSeconds});
}

void WriteAll(int Fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(Fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // the program has gone
    p += w;
    n -= static_cast<size_t>(w);
  }
}

std::function<void(int)> AtOnce(const std::string& In) {
  return [In](int Fd) { WriteAll(Fd, In.data(), In.size()); };
}

// A few bytes at a time, with pauses, so that the program's reads are short.
std::function<void(int)> InPieces(const std::string& In) {
  return [In](int Fd) {
    size_t Pos = 0;
    for (unsigned k = 0; Pos < In.size(); ++k) {
      size_t n = std::min<size_t>(1 + k % 5, In.size() - Pos);
      WriteAll(Fd, In.data() + Pos, n);
      Pos += n;
      if (k % 16 == 0) std::this_thread::sleep_for(200us);
    }
  };
}

bool CleanExit(const Outcome& r) {
  return !r.hung && WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

struct ProgramCase {
  const char* Name;
  const char* Path;
  std::string Input;
  std::string Records;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.Name; }

class Programs : public testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, WorkedExampleThroughPipe) {
  Outcome r = RunProgram(GetParam().Path, AtOnce(GetParam().Input));
  EXPECT_TRUE(CleanExit(r));
  EXPECT_EQ(r.out, Stream(GetParam().Records));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, Programs,
    testing::Values(
        ProgramCase{"hrcfilt", HRCFILT_PATH,
                    "Error dialog.rc 27: Invalid control class\nIllegal option -q\r\nSyntax: x\n",
                    NF("dialog.rc") + TX(27, " Invalid control class") + NF("dialog.rc") +
                        TX(1, "Illegal option -q")},
        ProgramCase{
            "prcfilt", PRCFILT_PATH,
            "main.rc(14) : undefined keyword\r\nmain.rc(20) RC: cannot open picture.ico",
            NF("main.rc") + TX(14, " undefined keyword") + TX(20, " cannot open picture.ico")},
        ProgramCase{"libfilt", LIBFILT_PATH, "Error lib.def: Bad keyword\nWriting lib.lib\n",
                    NF(" lib.def") + TX(1, " Bad keyword")},
        ProgramCase{"empty", HRCFILT_PATH, "", ""}),
    [](const testing::TestParamInfo<ProgramCase>& i) { return std::string(i.param.Name); });

std::string ManyLines(size_t Count) {
  std::string In;
  for (size_t i = 0; i < Count; ++i)
    In +=
        "Error f" + std::to_string(i % 3) + ".rc " + std::to_string(i) + ": message\r\nCompiling\n";
  return In;
}

TEST(Pipes, SmallPiecesGiveTheSameStream) {
  const std::string In = ManyLines(2000);  // about 70000 bytes, more than one output block
  Outcome Whole = RunProgram(HRCFILT_PATH, AtOnce(In));
  Outcome Small = RunProgram(HRCFILT_PATH, InPieces(In));
  EXPECT_TRUE(CleanExit(Whole));
  EXPECT_TRUE(CleanExit(Small));
  EXPECT_GT(Whole.out.size(), 32000u);
  EXPECT_EQ(Small.out, Whole.out);
}

// The filter reads on to the end, so the feeding tool is not stopped, and
// tells with exit status 1 that its stream was lost.
TEST(Pipes, ReaderThatClosesEarlyNeitherHangsNorKills) {
  const std::string In = ManyLines(200000);  // megabytes of output into a closed pipe
  for (const char* Path : {HRCFILT_PATH, PRCFILT_PATH, LIBFILT_PATH}) {
    Outcome r = RunProgram(Path, AtOnce(In), {.Out = Output::ClosedReader, .DeadlineSeconds = 30});
    EXPECT_FALSE(r.hung) << Path << " did not end";
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1)
        << Path << " status " << r.status;
  }
}

// A gigabyte costs no more memory than a kilobyte.
TEST(Pipes, GigabyteInSmallMemory) {
  const std::string Unit = "Error big.rc 123: a message of some length\nCompiling big.rc\r\n";
  std::string Chunk;
  size_t Messages = 0;
  while (Chunk.size() + Unit.size() <= (1u << 20)) {
    Chunk += Unit;
    ++Messages;
  }
  const size_t Chunks = 1024;
  auto Feed = [&](int Fd) {
    for (size_t i = 0; i < Chunks; ++i) WriteAll(Fd, Chunk.data(), Chunk.size());
  };
  long SmallHwmKb = -1;
  long BigHwmKb = -1;
  Outcome Small = RunProgram(HRCFILT_PATH, AtOnce(Chunk.substr(0, 1024)),
                             {.Out = Output::Count, .HwmKb = &SmallHwmKb});
  Outcome Big = RunProgram(HRCFILT_PATH, Feed,
                           {.Out = Output::Count, .HwmKb = &BigHwmKb, .DeadlineSeconds = 240});
  ASSERT_TRUE(CleanExit(Small));
  ASSERT_TRUE(CleanExit(Big));
  const size_t PerMessage = TX(123, " a message of some length").size();
  EXPECT_EQ(Big.out_size, 10 + NF("big.rc").size() + Chunks * Messages * PerMessage + 1);
  EXPECT_EQ(Big.last_byte, '\x7F');
  ASSERT_GT(SmallHwmKb, 0);
  EXPECT_LE(BigHwmKb, SmallHwmKb + 256) << "kilobyte run: " << SmallHwmKb << " KiB";
  RecordProperty("HwmKbKilobyte", static_cast<int>(SmallHwmKb));
  RecordProperty("HwmKbGigabyte", static_cast<int>(BigHwmKb));
}

}  // namespace

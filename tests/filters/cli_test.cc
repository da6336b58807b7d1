// The built programs, run as processes through pipes.
#include "stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct ProcRun {
  bool Exited = false;  // ended by itself (not killed at the deadline)
  int Status = 0;       // wait status
  std::string Out;
  size_t OutSize = 0;
  char LastByte = 0;
  long HwmKb = -1;  // peak resident set once all input was written
};

// Writes the input through `Feed` (given the pipe's write end) into the
// program's standard input and collects its output.
struct RunOptions {
  bool KeepOutput = true;    // false: the output is only counted
  bool CloseOutput = false;  // the reading end is closed before the start
  bool MeasureHwm = false;   // read the program's VmHWM before closing its input
  std::chrono::seconds Deadline = std::chrono::seconds(60);
};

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

ProcRun RunProgram(const char* Path, const std::function<void(int)>& Feed, const RunOptions& Opt = {}) {
  std::signal(SIGPIPE, SIG_IGN);  // for the test's own writes; the child gets SIG_DFL back
  int In[2], Out[2];
  if (pipe(In) != 0 || pipe(Out) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  posix_spawn_file_actions_adddup2(&Fa, In[0], 0);
  posix_spawn_file_actions_adddup2(&Fa, Out[1], 1);
  for (int Fd : {In[0], In[1], Out[0], Out[1]}) posix_spawn_file_actions_addclose(&Fa, Fd);
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  sigset_t Default;
  sigemptyset(&Default);
  sigaddset(&Default, SIGPIPE);
  posix_spawnattr_setsigdefault(&Attr, &Default);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF);
  char* Argv[] = {const_cast<char*>(Path), nullptr};
  pid_t Pid = -1;
  int Rc = posix_spawn(&Pid, Path, &Fa, &Attr, Argv, environ);
  posix_spawn_file_actions_destroy(&Fa);
  posix_spawnattr_destroy(&Attr);
  close(In[0]);
  close(Out[1]);
  ProcRun Run;
  if (Rc != 0) {
    ADD_FAILURE() << "posix_spawn " << Path << ": " << std::strerror(Rc);
    close(In[1]);
    close(Out[0]);
    return Run;
  }
  if (Opt.CloseOutput) close(Out[0]);
  std::thread Writer([&] {
    Feed(In[1]);
    if (Opt.MeasureHwm) {
      // The program is still alive, waiting for more input; the pipe holds
      // at most 64 KiB of what was written.
      std::this_thread::sleep_for(50ms);
      Run.HwmKb = ReadHwmKb(Pid);
    }
    close(In[1]);
  });
  std::thread Reader([&] {
    if (Opt.CloseOutput) return;
    static char Buf[1 << 16];
    for (;;) {
      ssize_t n = read(Out[0], Buf, sizeof Buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      Run.OutSize += static_cast<size_t>(n);
      Run.LastByte = Buf[n - 1];
      if (Opt.KeepOutput) Run.Out.append(Buf, static_cast<size_t>(n));
    }
    close(Out[0]);
  });
  auto End = std::chrono::steady_clock::now() + Opt.Deadline;
  for (;;) {
    pid_t w = waitpid(Pid, &Run.Status, WNOHANG);
    if (w == Pid) {
      Run.Exited = true;
      break;
    }
    if (std::chrono::steady_clock::now() > End) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Run.Status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  Writer.join();
  Reader.join();
  return Run;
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

bool CleanExit(const ProcRun& r) { return r.Exited && WIFEXITED(r.Status) && WEXITSTATUS(r.Status) == 0; }

struct ProgramCase {
  const char* Name;
  const char* Path;
  std::string Input;
  std::string Records;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.Name; }

class Programs : public testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, WorkedExampleThroughPipe) {
  ProcRun r = RunProgram(GetParam().Path, AtOnce(GetParam().Input));
  EXPECT_TRUE(CleanExit(r));
  EXPECT_EQ(r.Out, Stream(GetParam().Records));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, Programs,
    testing::Values(
        ProgramCase{"hrcfilt", HRCFILT_PATH,
                    "Error dialog.rc 27: Invalid control class\nIllegal option -q\r\nSyntax: x\n",
                    NF("dialog.rc") + TX(27, " Invalid control class") + NF("dialog.rc") +
                        TX(1, "Illegal option -q")},
        ProgramCase{"prcfilt", PRCFILT_PATH, "main.rc(14) : undefined keyword\r\nmain.rc(20) RC: cannot open picture.ico",
                    NF("main.rc") + TX(14, " undefined keyword") + TX(20, " cannot open picture.ico")},
        ProgramCase{"libfilt", LIBFILT_PATH, "Error lib.def: Bad keyword\nWriting lib.lib\n",
                    NF(" lib.def") + TX(1, " Bad keyword")},
        ProgramCase{"empty", HRCFILT_PATH, "", ""}),
    [](const testing::TestParamInfo<ProgramCase>& i) { return std::string(i.param.Name); });

std::string ManyLines(size_t Count) {
  std::string In;
  for (size_t i = 0; i < Count; ++i)
    In += "Error f" + std::to_string(i % 3) + ".rc " + std::to_string(i) + ": message\r\nCompiling\n";
  return In;
}

TEST(Pipes, SmallPiecesGiveTheSameStream) {
  const std::string In = ManyLines(2000);  // about 70000 bytes, more than one output block
  ProcRun Whole = RunProgram(HRCFILT_PATH, AtOnce(In));
  ProcRun Small = RunProgram(HRCFILT_PATH, InPieces(In));
  EXPECT_TRUE(CleanExit(Whole));
  EXPECT_TRUE(CleanExit(Small));
  EXPECT_GT(Whole.Out.size(), 32000u);
  EXPECT_EQ(Small.Out, Whole.Out);
}

// The filter reads on to the end, so the feeding tool is not stopped, and
// tells with exit status 1 that its stream was lost.
TEST(Pipes, ReaderThatClosesEarlyNeitherHangsNorKills) {
  const std::string In = ManyLines(200000);  // megabytes of output into a closed pipe
  for (const char* Path : {HRCFILT_PATH, PRCFILT_PATH, LIBFILT_PATH}) {
    ProcRun r = RunProgram(Path, AtOnce(In), {.KeepOutput = false, .CloseOutput = true, .Deadline = std::chrono::seconds(30)});
    EXPECT_TRUE(r.Exited) << Path << " did not end";
    EXPECT_TRUE(WIFEXITED(r.Status) && WEXITSTATUS(r.Status) == 1) << Path << " status " << r.Status;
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
  ProcRun Small = RunProgram(HRCFILT_PATH, AtOnce(Chunk.substr(0, 1024)), {.KeepOutput = false, .MeasureHwm = true});
  ProcRun Big = RunProgram(HRCFILT_PATH, Feed, {.KeepOutput = false, .MeasureHwm = true, .Deadline = std::chrono::seconds(240)});
  ASSERT_TRUE(CleanExit(Small));
  ASSERT_TRUE(CleanExit(Big));
  const size_t PerMessage = TX(123, " a message of some length").size();
  EXPECT_EQ(Big.OutSize, 10 + NF("big.rc").size() + Chunks * Messages * PerMessage + 1);
  EXPECT_EQ(Big.LastByte, '\x7F');
  ASSERT_GT(Small.HwmKb, 0);
  EXPECT_LE(Big.HwmKb, Small.HwmKb + 256) << "kilobyte run: " << Small.HwmKb << " KiB";
  RecordProperty("HwmKbKilobyte", static_cast<int>(Small.HwmKb));
  RecordProperty("HwmKbGigabyte", static_cast<int>(Big.HwmKb));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The frame, tested once, through libfilt's converter: a line
// "Warning<n>:<t>" comes out as NF(<n>) TX(1, <t>), so the records show what
// each line was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converters.h"
#include "support/fake_io.h"
#include "support/stream_records.h"

namespace {

using namespace kora_test;

using namespace std::string_literals;

FakeRun RunLib(const std::string& input, const FakeIoOptions& options = {}) {
  filters::LibConverter lib;
  return RunFake(lib, input, options);
}

std::string Msg(const std::string& Name, const std::string& Text) { return NF(Name) + TX(1, Text); }

struct FrameCase {
  const char* name;
  std::string input;
  std::string records;
};

const std::string kA200(200, 'a');

const std::vector<FrameCase> kCases = {
    {"EmptyInput", "", ""},
    {"OnlyLineEnds", "\r\n\n\r\r\r\n\n\n", ""},
    {"CrLfPairs", "Warning a: x\r\nWarning b: y\r\n", Msg(" a", " x") + Msg(" b", " y")},
    {"LoneCrAndLoneLf", "Warning a: x\rWarning b: y\nWarning c: z\r",
     Msg(" a", " x") + Msg(" b", " y") + Msg(" c", " z")},
    {"LastLineWithoutEnd", "Warning a: x\nWarning b: y", Msg(" a", " x") + Msg(" b", " y")},
    // 200 characters: the first 132 reach the converter ("Warning:" and 124 a's).
    {"TruncatedAt132", "Warning:" + kA200 + "\nWarning b: y\n",
     Msg("", std::string(124, 'a')) + Msg(" b", " y")},
    {"Exactly132Kept", "Warning:" + std::string(124, 'b') + "\n", Msg("", std::string(124, 'b'))},
    {"TruncatedColonBeyond132", "Warning " + std::string(130, 'n') + ": x\n", ""},
    {"ByteZeroEndsInput", "Warning a: x\nWarning b: y\0Warning c: z\n"s,
     Msg(" a", " x") + Msg(" b", " y")},
    {"ByteZeroAtLineStart", "Warning a: x\n\0Warning c: z\n"s, Msg(" a", " x")},
    {"BytesPassedUnchanged", "Warning \x01\x7F\xFF\xE4: \x80\t\x1A\n",
     Msg(" \x01\x7F\xFF\xE4", " \x80\t\x1A")},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameTable : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTable, Stream) {
  FakeRun r = RunLib(GetParam().input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Stream(GetParam().records));
}

INSTANTIATE_TEST_SUITE_P(Frame, FrameTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FrameCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(Frame, EmptyInputIsElevenBytes) {
  FakeRun r = RunLib("");
  EXPECT_EQ(r.out, "HV#PIP#OK\0\x7F"s);
  EXPECT_EQ(r.writes, std::vector<size_t>{11});
  EXPECT_EQ(r.allocs, 1u);
}

// Lines for libfilt whose stream is exactly `total` bytes long: each line
// "Warning:<t>" yields 8 + |t| bytes, at most 132.
std::string InputForStreamOf(size_t total) {
  size_t left = total - 11;
  std::string in;
  while (left > 0) {
    size_t n = left >= 132 + 8 || left <= 132 ? std::min<size_t>(left, 132) : left - 8 - 8;
    in += "Warning:" + std::string(n - 8, 't') + "\n";
    left -= n;
  }
  return in;
}

TEST(Frame, StreamOf64000IsTwoWritesOf32000) {
  FakeRun r = RunLib(InputForStreamOf(64000));
  ASSERT_EQ(r.out.size(), 64000u);
  EXPECT_EQ(r.writes, (std::vector<size_t>{32000, 32000}));
  EXPECT_EQ(r.out.back(), '\x7F');
}

TEST(Frame, StreamOf64001IsWritesOf32000And32000And1) {
  FakeRun r = RunLib(InputForStreamOf(64001));
  ASSERT_EQ(r.out.size(), 64001u);
  EXPECT_EQ(r.writes, (std::vector<size_t>{32000, 32000, 1}));
  EXPECT_EQ(r.out.substr(0, 10), Signature());
  EXPECT_EQ(r.out.back(), '\x7F');
}

// A long input: many refills of the input half, records split between blocks.
std::string LongInput() {
  std::string in;
  for (int i = 0; i < 5000; ++i)
    in += "Warning f" + std::to_string(i % 7) + ".def: message " + std::to_string(i) +
          (i % 3 ? "\r\n" : "\n");
  return in;
}

TEST(Frame, SmallReadsGiveTheSameStream) {
  const std::string in = LongInput();
  const FakeRun whole = RunLib(in);
  ASSERT_GT(whole.out.size(), 64000u);
  FakeIoOptions pieces;
  pieces.read_pieces = {1, 2, 3, 7, 5, 1, 4000};
  pieces.read_eintr_every = 5;
  const FakeRun small = RunLib(in, pieces);
  EXPECT_EQ(small.out, whole.out);
  EXPECT_EQ(small.status, 0);
  EXPECT_GT(small.read_calls, 200u);
}

// The bytes of a long line past the 132nd may come as the first bytes of a
// read; they are dropped all the same.
TEST(Frame, LongLineAcrossReadsIsCut) {
  const std::string in = "Warning:" + std::string(200, 'a') + "\nWarning b: y\n";
  FakeIoOptions pieces;
  pieces.read_pieces = {140, 1, 1, 30, 3};
  EXPECT_EQ(RunLib(in, pieces).out, RunLib(in).out);
}

TEST(Frame, ReadsAreOfAtMost32000) {
  FakeIoOptions opt;
  opt.read_pieces = {1u << 30};
  const std::string in = LongInput();
  FakeRun r = RunLib(in, opt);
  // The fake hands out as much as asked: the count of reads shows the size.
  EXPECT_EQ(r.read_calls, (in.size() + 31999) / 32000 + 1);
}

TEST(Frame, PartialAndInterruptedWritesLoseNoByte) {
  const std::string in = LongInput();
  const FakeRun whole = RunLib(in);
  FakeIoOptions opt;
  opt.write_max = 999;
  opt.write_eintr_every = 3;
  FakeRun r = RunLib(in, opt);
  EXPECT_EQ(r.out, whole.out);
  EXPECT_EQ(r.status, 0);
}

// Reads and writes on non-blocking descriptors that report EAGAIN: the
// frame waits for the descriptor each time and goes on, and the stream is
// the one a blocking run gives.
struct WouldBlockCase {
  const char* name;
  FakeIoOptions options;
};

void PrintTo(const WouldBlockCase& c, std::ostream* os) { *os << c.name; }

const WouldBlockCase kWouldBlockCases[] = {
    {"ReadsWait", {.read_pieces = {700, 3, 32000}, .read_eagain_every = 2}},
    // The second read is the first to block: it must not end the input.
    {"SecondReadWaits", {.read_eagain_every = 2}},
    {"WritesWait", {.write_max = 999, .write_eagain_every = 2}},
    {"WholeBlocksWait", {.write_eagain_every = 2}},
    {"BothWaitAndAreInterrupted",
     {.read_pieces = {1, 5, 4000},
      .read_eintr_every = 7,
      .read_eagain_every = 3,
      .write_max = 5000,
      .write_eintr_every = 5,
      .write_eagain_every = 3}},
};

class WouldBlock : public testing::TestWithParam<WouldBlockCase> {};

TEST_P(WouldBlock, NoByteLostAndNoEarlyEnd) {
  const std::string in = LongInput();
  const FakeRun whole = RunLib(in);
  const FakeRun r = RunLib(in, GetParam().options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, whole.out);
  EXPECT_EQ(r.consumed, in.size());
  EXPECT_GT(r.input_waits + r.output_waits, 0u);
  EXPECT_EQ(r.input_waits > 0, GetParam().options.read_eagain_every > 0);
  EXPECT_EQ(r.output_waits > 0, GetParam().options.write_eagain_every > 0);
  EXPECT_EQ(r.stray_waits, 0u);
  EXPECT_EQ(r.busy_retries, 0u);
}

INSTANTIATE_TEST_SUITE_P(Frame, WouldBlock, testing::ValuesIn(kWouldBlockCases),
                         [](const testing::TestParamInfo<WouldBlockCase>& i) {
                           return std::string(i.param.name);
                         });

// A write that fails outright: nothing more is written, so the output holds
// exactly the stream's bytes up to the failure; the input is still read to
// its end, and the exit status is 1.
struct LostWriteCase {
  const char* name;
  FakeIoOptions options;
  std::size_t kept;         // bytes of the whole stream that were written
  std::size_t write_calls;  // the failed call is the last one
};

void PrintTo(const LostWriteCase& c, std::ostream* os) { *os << c.name; }

const LostWriteCase kLostWriteCases[] = {
    {"EveryWriteFails", {.write_fails = true}, 0, 1},
    {"FirstBlockFails", {.write_fails_at = 1}, 0, 1},
    {"SecondBlockFails", {.write_fails_at = 2}, 32000, 2},
    {"FailsInsideABlock", {.write_max = 999, .write_fails_at = 4}, 3 * 999, 4},
    {"FailsAfterAWait", {.write_eagain_every = 2, .write_fails_at = 3}, 32000, 3},
};

class LostWrite : public testing::TestWithParam<LostWriteCase> {};

TEST_P(LostWrite, NothingMoreWrittenInputDrainedStatusOne) {
  const std::string in = LongInput();
  const FakeRun whole = RunLib(in);
  const FakeRun r = RunLib(in, GetParam().options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.consumed, in.size());  // the whole input is still read
  EXPECT_EQ(r.out, whole.out.substr(0, GetParam().kept));
  EXPECT_EQ(r.write_calls, GetParam().write_calls);
}

INSTANTIATE_TEST_SUITE_P(Frame, LostWrite, testing::ValuesIn(kLostWriteCases),
                         [](const testing::TestParamInfo<LostWriteCase>& i) {
                           return std::string(i.param.name);
                         });

// The last, partial block is the one lost.
TEST(Frame, FailedFinalFlushEndsWithOne) {
  const std::string in = LongInput();
  const FakeRun whole = RunLib(in);
  ASSERT_EQ(whole.writes.size(), whole.out.size() / 32000 + 1);
  FakeIoOptions opt;
  opt.write_fails_at = whole.writes.size();
  const FakeRun r = RunLib(in, opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, whole.out.substr(0, whole.out.size() / 32000 * 32000));
}

// A frame that lost a write writes all of its next run.
TEST(Frame, NextRunAfterALostWriteIsWhole) {
  const std::string in = LongInput();
  const FakeRun whole = RunLib(in);
  filters::LibConverter lib;
  FakeIoOptions opt;
  opt.write_fails = true;
  FakeIo io(in, opt);
  filters::Frame frame(io);
  EXPECT_EQ(filters::RunFilter(frame, lib), 1);
  opt.write_fails = false;
  io.run = {};
  EXPECT_EQ(filters::RunFilter(frame, lib), 0);
  EXPECT_EQ(io.run.out, whole.out);
}

TEST(Frame, FailedReadEndsTheInput) {
  FakeIoOptions opt;
  opt.read_fails_at_end = true;
  FakeRun r = RunLib("Warning a: x\nWarning b: y", opt);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Stream(Msg(" a", " x") + Msg(" b", " y")));
}

TEST(Frame, NoBufferExitsWithOneAndWritesNothing) {
  FakeIoOptions opt;
  opt.alloc_fails = true;
  FakeRun r = RunLib("Warning a: x\n", opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.writes.empty());
  EXPECT_EQ(r.read_calls, 0u);
}

}  // namespace

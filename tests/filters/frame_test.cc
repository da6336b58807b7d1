// The frame, tested once, through libfilt: a line "Warning<n>:<t>"
// comes out as NF(<n>) TX(1, <t>), so the records show what each line was.
#include "fake_io.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string Msg(const std::string& Name, const std::string& Text) { return NF(Name) + TX(1, Text); }

struct FrameCase {
  const char* Name;
  std::string Input;
  std::string Records;
};

const std::string A200(200, 'a');

const std::vector<FrameCase> Cases = {
    {"EmptyInput", "", ""},
    {"OnlyLineEnds", "\r\n\n\r\r\r\n\n\n", ""},
    {"CrLfPairs", "Warning a: x\r\nWarning b: y\r\n", Msg(" a", " x") + Msg(" b", " y")},
    {"LoneCrAndLoneLf", "Warning a: x\rWarning b: y\nWarning c: z\r", Msg(" a", " x") + Msg(" b", " y") + Msg(" c", " z")},
    {"LastLineWithoutEnd", "Warning a: x\nWarning b: y", Msg(" a", " x") + Msg(" b", " y")},
    // 200 characters: the first 132 reach ProcessLine ("Warning:" and 124 a's).
    {"TruncatedAt132", "Warning:" + A200 + "\nWarning b: y\n", Msg("", std::string(124, 'a')) + Msg(" b", " y")},
    {"Exactly132Kept", "Warning:" + std::string(124, 'b') + "\n", Msg("", std::string(124, 'b'))},
    {"TruncatedColonBeyond132", "Warning " + std::string(130, 'n') + ": x\n", ""},
    {"ByteZeroEndsInput", "Warning a: x\nWarning b: y\0Warning c: z\n"s, Msg(" a", " x") + Msg(" b", " y")},
    {"ByteZeroAtLineStart", "Warning a: x\n\0Warning c: z\n"s, Msg(" a", " x")},
    {"BytesPassedUnchanged", "Warning \x01\x7F\xFF\xE4: \x80\t\x1A\n", Msg(" \x01\x7F\xFF\xE4", " \x80\t\x1A")},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.Name; }

class FrameTable : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTable, Stream) {
  FakeRun r = RunFake(GetParam().Input);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, Stream(GetParam().Records));
}

INSTANTIATE_TEST_SUITE_P(Frame, FrameTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.Name); });

TEST(Frame, EmptyInputIsElevenBytes) {
  FakeRun r = RunFake("");
  EXPECT_EQ(r.Out, "HV#PIP#OK\0\x7F"s);
  EXPECT_EQ(r.Writes, std::vector<size_t>{11});
  EXPECT_EQ(r.Allocs, 1u);
}

// Lines for libfilt whose stream is exactly `Total` bytes long: each line
// "Warning:<t>" yields 8 + |t| bytes, at most 132.
std::string InputForStreamOf(size_t Total) {
  size_t Left = Total - 11;
  std::string In;
  while (Left > 0) {
    size_t n = Left >= 132 + 8 || Left <= 132 ? std::min<size_t>(Left, 132) : Left - 8 - 8;
    In += "Warning:" + std::string(n - 8, 't') + "\n";
    Left -= n;
  }
  return In;
}

TEST(Frame, StreamOf64000IsTwoWritesOf32000) {
  FakeRun r = RunFake(InputForStreamOf(64000));
  ASSERT_EQ(r.Out.size(), 64000u);
  EXPECT_EQ(r.Writes, (std::vector<size_t>{32000, 32000}));
  EXPECT_EQ(r.Out.back(), '\x7F');
}

TEST(Frame, StreamOf64001IsWritesOf32000And32000And1) {
  FakeRun r = RunFake(InputForStreamOf(64001));
  ASSERT_EQ(r.Out.size(), 64001u);
  EXPECT_EQ(r.Writes, (std::vector<size_t>{32000, 32000, 1}));
  EXPECT_EQ(r.Out.substr(0, 10), Signature());
  EXPECT_EQ(r.Out.back(), '\x7F');
}

// A long input: many refills of the input half, records split between blocks.
std::string LongInput() {
  std::string In;
  for (int i = 0; i < 5000; ++i)
    In += "Warning f" + std::to_string(i % 7) + ".def: message " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  return In;
}

TEST(Frame, SmallReadsGiveTheSameStream) {
  const std::string In = LongInput();
  const FakeRun Whole = RunFake(In);
  ASSERT_GT(Whole.Out.size(), 64000u);
  FakeIoOptions Pieces;
  Pieces.ReadPieces = {1, 2, 3, 7, 5, 1, 4000};
  Pieces.ReadEintrEvery = 5;
  const FakeRun Small = RunFake(In, Pieces);
  EXPECT_EQ(Small.Out, Whole.Out);
  EXPECT_EQ(Small.Status, 0);
  EXPECT_GT(Small.ReadCalls, 200u);
}

// The bytes of a long line past the 132nd may come as the first bytes of a
// read; they are dropped all the same.
TEST(Frame, LongLineAcrossReadsIsCut) {
  const std::string In = "Warning:" + std::string(200, 'a') + "\nWarning b: y\n";
  FakeIoOptions Pieces;
  Pieces.ReadPieces = {140, 1, 1, 30, 3};
  EXPECT_EQ(RunFake(In, Pieces).Out, RunFake(In).Out);
}

TEST(Frame, ReadsAreOfAtMost32000) {
  FakeIoOptions Opt;
  Opt.ReadPieces = {1u << 30};
  const std::string In = LongInput();
  FakeRun r = RunFake(In, Opt);
  // The fake hands out as much as asked: the count of reads shows the size.
  EXPECT_EQ(r.ReadCalls, (In.size() + 31999) / 32000 + 1);
}

TEST(Frame, PartialAndInterruptedWritesLoseNoByte) {
  const std::string In = LongInput();
  const FakeRun Whole = RunFake(In);
  FakeIoOptions Opt;
  Opt.WriteMax = 999;
  Opt.WriteEintrEvery = 3;
  FakeRun r = RunFake(In, Opt);
  EXPECT_EQ(r.Out, Whole.Out);
  EXPECT_EQ(r.Status, 0);
}

TEST(Frame, FailedWritesAreIgnored) {
  const std::string In = LongInput();
  FakeIoOptions Opt;
  Opt.WriteFails = true;
  FakeRun r = RunFake(In, Opt);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Consumed, In.size());  // the whole input is still read
  EXPECT_TRUE(r.Out.empty());
}

TEST(Frame, FailedReadEndsTheInput) {
  FakeIoOptions Opt;
  Opt.ReadFailsAtEnd = true;
  FakeRun r = RunFake("Warning a: x\nWarning b: y", Opt);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, Stream(Msg(" a", " x") + Msg(" b", " y")));
}

TEST(Frame, NoBufferExitsWithOneAndWritesNothing) {
  FakeIoOptions Opt;
  Opt.AllocFails = true;
  FakeRun r = RunFake("Warning a: x\n", Opt);
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(r.Writes.empty());
  EXPECT_EQ(r.ReadCalls, 0u);
}

}  // namespace

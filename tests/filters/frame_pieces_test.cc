// SPDX-License-Identifier: MIT
// A line that lies whole in the input half goes to the converter in place;
// a line cut by the end of a read is assembled in the frame's own line as
// before. Reads of one byte each cut every line, so they run the assembling
// way alone: the stream must come out the same, byte for byte, for every
// converter, on generated tool output with every kind of line end, empty
// and over-long lines, byte 0 and lines that cross reads of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "converters.h"
#include "support/fake_io.h"

namespace {

const char* const kLines[] = {
    "Error dialog.rc 27: Invalid control class",
    "Warning C:\\KIT\\SRC\\MAIN.RC 6052: Missing BEGIN",
    "Fatal res/about.rc 983: Bitmap file not found: logo.bmp",
    "Error: cannot open toolbar.rc",
    "Illegal option -k",
    "Syntax: hrc [-r] [-i path] file",
    "Reading menu.rc: ok, -- done",
    "main.rc(14) : undefined keyword",
    "main.rc(20) RC: cannot open x",
    "strings.rc(3910) : error RC2104 : undefined keyword or key name: IDS_X",
    "Warning lib.def: duplicate export",
    "Error lib.def: text",
    "DOS-reported error 2: file not found",
    "HRC Version 2.01  Copyright (c) The Kit Authors",
    "    8913 lines, 68 resources",
    "",
    ":",
    ": -",
    "a: b",
    "x(1) :",
};

std::string ToolOutput(std::mt19937& rng, std::size_t lines) {
  const char* const ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = kLines[rng() % std::size(kLines)];
    switch (rng() % 8) {
      case 0:  // longer than the frame passes on
        while (line.size() < 200) line += " padding words";
        break;
      case 1:
        line.insert(rng() % (line.size() + 1), std::string(rng() % 140, 'x'));
        break;
      default:
        break;
    }
    text += line;
    text += ends[rng() % std::size(ends)];
  }
  if (rng() % 4 == 0) text += kLines[rng() % std::size(kLines)];  // no line end at the end
  return text;
}

template <class ConverterType>
void ExpectSameStreams(const std::string& input, std::mt19937& rng) {
  ConverterType whole_converter;
  const FakeRun whole = RunFake(whole_converter, input);
  ConverterType byte_converter;
  FakeIoOptions bytes;
  bytes.read_pieces = {1};
  const FakeRun by_byte = RunFake(byte_converter, input, bytes);
  ASSERT_EQ(by_byte.out, whole.out) << input.substr(0, 400);
  ConverterType piece_converter;
  FakeIoOptions pieces;
  for (int i = 0; i < 7; ++i) pieces.read_pieces.push_back(1 + rng() % 9000);
  const FakeRun by_piece = RunFake(piece_converter, input, pieces);
  ASSERT_EQ(by_byte.out, by_piece.out) << input.substr(0, 400);
}

TEST(FramePieces, LinesInPlaceGiveTheAssembledStream) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 60; ++round) {
    std::string input = ToolOutput(rng, 1 + rng() % 3000);
    if (round % 10 == 9)
      input.insert(rng() % input.size(), std::string(1, '\0'));  // ends the input there
    ExpectSameStreams<filters::HrcConverter>(input, rng);
    ExpectSameStreams<filters::PrcConverter>(input, rng);
    ExpectSameStreams<filters::LibConverter>(input, rng);
    if (HasFailure()) return;
  }
}

// The plain way to cut lines, written from the rules alone: the input up to
// its first byte 0, cut at each carriage return and line feed, each line's
// first kLineLimit characters to the converter in a buffer of its own (with
// the byte 0 behind them and sixteen bytes readable from the start), empty
// lines passed over.
void PlainCutLines(filters::Converter& converter, filters::Frame& frame) {
  std::string input;
  while (std::uint32_t n = filters::Refill(frame)) input.append(frame.in_buffer, n);
  input = input.substr(0, input.find('\0'));
  std::string line;
  auto hand_over = [&] {
    if (line.empty()) return;
    const std::size_t length = std::min(line.size(), filters::kLineLimit);
    std::vector<char> copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length));
    copy.resize(std::max<std::size_t>(length + 1, 16), '\0');
    converter.line(converter, frame, copy.data(), length);
    line.clear();
  };
  for (char c : input) {
    if (c == '\r' || c == '\n')
      hand_over();
    else
      line += c;
  }
  hand_over();
}

// Tool output with every control character and byte 0 strewn in.
std::string WithControlCharacters(std::mt19937& rng, std::string text) {
  for (int i = 0, n = static_cast<int>(rng() % 40); i < n && !text.empty(); ++i)
    text.insert(rng() % text.size(), std::string(1, static_cast<char>(rng() % 14)));
  return text;
}

template <class ConverterType>
void ExpectSameAsPlainCut(const std::string& input, std::mt19937& rng) {
  ConverterType converter;
  FakeIoOptions pieces;
  for (int i = 0; i < 5; ++i) pieces.read_pieces.push_back(1 + rng() % 40000);
  const FakeRun run = RunFake(converter, input, pieces);
  ConverterType plain_converter;
  plain_converter.cut_lines = PlainCutLines;
  const FakeRun plain = RunFake(plain_converter, input);
  ASSERT_EQ(plain.out, run.out) << input.substr(0, 400);
}

TEST(FramePieces, LinesAreCutAsThePlainWayCutsThem) {
  std::mt19937 rng(2027);
  for (int round = 0; round < 60; ++round) {
    const std::string input = WithControlCharacters(rng, ToolOutput(rng, 1 + rng() % 3000));
    ExpectSameAsPlainCut<filters::HrcConverter>(input, rng);
    ExpectSameAsPlainCut<filters::PrcConverter>(input, rng);
    ExpectSameAsPlainCut<filters::LibConverter>(input, rng);
    if (HasFailure()) return;
  }
}

// Runs of line ends, tabs and other control characters, long and short,
// between short lines: runs that fill whole windows of the cutter's masks
// and cross them, CR LF pairs cut by a window's edge or a read's, and now
// and then a byte 0 inside a run.
std::string BlankRuns(std::mt19937& rng) {
  const char* const units[] = {"\n", "\r", "\r\n", "\t", "\x01", "\x0b", "\x0c", "\x1f"};
  std::string text;
  for (int run = 0, runs = 1 + static_cast<int>(rng() % 60); run < runs; ++run) {
    const char* const unit = units[rng() % std::size(units)];
    for (std::uint32_t i = 0, n = rng() % 300; i < n; ++i) text += unit;
    if (rng() % 2 == 0) text += kLines[rng() % std::size(kLines)];
    if (rng() % 40 == 0) text += '\0';
  }
  return text;
}

TEST(FramePieces, BlankRunsAreCutAsThePlainWayCutsThem) {
  std::mt19937 rng(2028);
  for (int round = 0; round < 300; ++round) {
    const std::string input = BlankRuns(rng);
    ExpectSameAsPlainCut<filters::HrcConverter>(input, rng);
    ExpectSameAsPlainCut<filters::LibConverter>(input, rng);
    ExpectSameStreams<filters::PrcConverter>(input, rng);
    if (HasFailure()) return;
  }
}

}  // namespace

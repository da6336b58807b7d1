// SPDX-License-Identifier: MIT
// A line that lies whole in the input half goes to the converter in place;
// a line cut by the end of a read is assembled in the frame's own line as
// before. Reads of one byte each cut every line, so they run the assembling
// way alone: the stream must come out the same, byte for byte, for every
// converter, on generated tool output with every kind of line end, empty
// and over-long lines, byte 0 and lines that cross reads of every size.
#include <gtest/gtest.h>

#include <random>
#include <string>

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

}  // namespace

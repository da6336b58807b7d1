// SPDX-License-Identifier: MIT
// The keymap page of the example keymap in a real browser: headless
// Chromium loads it without a console message, every binding of the file is
// in the document once, and a screenshot shows a drawing.
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef KORA_HAVE_ZLIB
#include <zlib.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compile_helpers.h"
#include "html_page.h"

namespace krbdump {
namespace {

namespace fs = std::filesystem;

// Two tests share a fixture that looks for the browser on PATH, skips when there is none, and
// gives each test an empty work directory. The main test compiles the example, takes the expected
// bindings from the text dump, and loads the HTML page three times: for its DOM, for a screenshot
// and for a dark screenshot. Screenshots pass through a small PNG decoder, so colours can be
// judged as numbers. Without zlib the decoder gives sizes only, and the test ends as skipped
// before any pixel is read. The second test loads a page with a script error to prove that the
// console filter catches one.
constexpr int kWidth = 1280;
constexpr int kHeight = 900;

std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  std::string dir;
  // An unset PATH gives no entries and so an empty result, which SetUp takes as the sign to skip.
  // An empty entry yields the bare name, looked up in the current directory.
  while (std::getline(dirs, dir, ':')) {
    const fs::path program = fs::path(dir) / "chromium";
    if (access(program.c_str(), X_OK) == 0) return program.string();
  }
  return "";
}

// A headless run with a profile of its own, nothing fetched or synced, and
// the page's console messages logged on standard error.
Outcome RunChromium(const std::string& chromium, const fs::path& work, const std::string& profile,
                    const std::vector<std::string>& what, const fs::path& page) {
  // Each run passes another profile name, so no state carries over from one browser run to the
  // next.
  const fs::path data = work / profile;
  fs::create_directories(data);
  std::vector<std::string> command = {chromium,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--enable-logging=stderr",
                                      "--v=0",
                                      "--user-data-dir=" + data.string()};
  if (geteuid() == 0) command.push_back("--no-sandbox");  // the sandbox refuses to run as root
  command.insert(command.end(), what.begin(), what.end());
  // The page path must be absolute: its own leading slash is the third one of the URL.
  command.push_back("file://" + page.string());
  // Browser runs get 120 seconds instead of the 30 that RunCommand allows by default.
  return RunCommand(command, 120);
}

// Keeps only the log lines marked as console output, since the browser writes other messages to
// standard error too.
std::vector<std::string> ConsoleLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("CONSOLE") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// An empty fault means the file was accepted. Pixels may still be empty then, as a build without
// zlib fills in only the sizes.
struct Png {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // RGB(A) packed, row by row
  std::string fault;
};

// Reads four bytes, highest first: 00 00 05 00 gives 1280. The caller makes sure that at + 3 is
// inside the string. Going through unsigned char keeps bytes from 0x80 up from turning negative
// and spoiling the higher bits.
std::uint32_t Big32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<unsigned char>(s[at + 1]) << 16 | static_cast<unsigned char>(s[at + 2]) << 8 |
         static_cast<unsigned char>(s[at + 3]);
}

// An 8-bit RGB or RGBA PNG, inflated and unfiltered.
Png DecodePng(const std::string& file) {
  Png png;
  // 33 bytes are the 8 of the signature plus a whole IHDR chunk (12 + 13). A screenshot that was
  // never written reads as an empty string and ends here.
  if (file.size() < 33 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return Png{0, 0, {}, "no PNG signature"};
  std::string data;
  int depth = 0, colour = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it takes 12
  // bytes more than its length. IHDR at 8 with length 13 puts the next chunk at 33.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = Big32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) return Png{0, 0, {}, "chunk cut short"};
    if (type == "IHDR") {
      png.width = Big32(file, at + 8);
      png.height = Big32(file, at + 12);
      depth = static_cast<unsigned char>(file[at + 16]);
      colour = static_cast<unsigned char>(file[at + 17]);
    } else if (type == "IDAT") {
      // The IDAT chunks together form one zlib stream, so they are joined before inflating.
      data += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  // Colour type 2 is RGB and 6 is RGBA. A file without IHDR leaves depth at 0 and is refused here
  // as well.
  if (depth != 8 || (colour != 2 && colour != 6))
    return Png{png.width, png.height, {}, "not 8-bit RGB or RGBA"};
  const std::size_t channels = colour == 6 ? 4 : 3;
  const std::size_t stride = png.width * channels;
  // Each row has one filter byte before its pixels. At 1280 by 900 in RGB that is 3841 * 900 =
  // 3456900 bytes.
  std::vector<unsigned char> raw((stride + 1) * png.height);
#ifdef KORA_HAVE_ZLIB
  // Holds the room available before the call and the bytes written after it, so image data that is
  // too short is caught too.
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) !=
          Z_OK ||
      size != raw.size()) {
    return Png{png.width, png.height, {}, "image data does not inflate"};
  }
#else
  return png;  // no pixels without zlib
#endif
  // The row above the first one counts as all zeros.
  std::vector<unsigned char> previous(stride, 0), row(stride);
  for (std::uint32_t y = 0; y < png.height; ++y) {
    const unsigned char* line = &raw[y * (stride + 1)];
    for (std::size_t x = 0; x < stride; ++x) {
      // Filters work on bytes, not pixels: a is the same channel one pixel to the left, b the byte
      // above, c the one above and to the left. Left of the first pixel they read as 0.
      const int a = x >= channels ? row[x - channels] : 0;
      const int b = previous[x];
      const int c = x >= channels ? previous[x - channels] : 0;
      int predicted = 0;
      switch (line[0]) {
        case 0:
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          // The Paeth filter picks the neighbour closest to a + b - c, with ties going to a, then
          // b. For a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c
          // is taken.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          return Png{png.width, png.height, {}, "unknown row filter"};
      }
      // The sum wraps at 256, as the format defines: 200 + 100 gives 44.
      row[x] = static_cast<unsigned char>(line[1 + x] + predicted);
    }
    for (std::size_t x = 0; x < stride; x += channels) {
      // Alpha is left out, so RGB and RGBA files give the same 0xRRGGBB values.
      png.pixels.push_back(static_cast<std::uint32_t>(row[x]) << 16 | row[x + 1] << 8 | row[x + 2]);
    }
    previous = row;
  }
  return png;
}

class Chromium : public testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    // The skip returns before work_ is set, which is why TearDown tests it for being empty.
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
    work_ = TempName("chromium");
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override {
    if (!work_.empty()) fs::remove_all(work_);
  }
  std::string chromium_;
  fs::path work_;
};

TEST_F(Chromium, ExampleKeymapPage) {
  std::ifstream in(KORA_EXAMPLES "/default.krs", std::ios::binary);
  const Bytes bytes = CompileScript(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_FALSE(bytes.empty());
  const fs::path file = work_ / "DEFAULT.KRB";
  WriteFile(file.string(), bytes);
  const Outcome dump = RunCommand({KRBDUMP_PROGRAM, file.string()});
  ASSERT_EQ(0, dump.exit_code) << dump.err;
  const Outcome html = RunCommand({KRBDUMP_PROGRAM, "--html", file.string()});
  ASSERT_EQ(0, html.exit_code) << html.err;
  const fs::path page = work_ / "keymap.html";
  // The temporary stream closes at the end of the statement, so the page is fully on disk before
  // the browser opens it.
  std::ofstream(page, std::ios::binary) << html.out;

  const Outcome dom = RunChromium(chromium_, work_, "dom", {"--dump-dom"}, page);
  ASSERT_EQ(0, dom.exit_code) << dom.err;
  ASSERT_NE(std::string::npos, dom.out.find("</html>")) << "no document";
  EXPECT_EQ(std::vector<std::string>{}, ConsoleLines(dom.err));
  const std::vector<std::string> lines = DumpLines(dump.out);
  // Without this, two empty lists would pass the comparison below.
  ASSERT_GT(lines.size(), 100u);
  // Both lists are sorted and keep duplicates, so a binding that is missing or drawn twice makes
  // them differ.
  EXPECT_EQ(lines, AttributeValues(dom.out, "data-binding"));

  const fs::path shot = work_ / "keymap.png";
  const std::string size =
      "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight);
  const Outcome run = RunChromium(
      chromium_, work_, "shot", {"--hide-scrollbars", "--screenshot=" + shot.string(), size}, page);
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(std::vector<std::string>{}, ConsoleLines(run.err));
  const Png png = DecodePng(ReadText(shot.string()));
  ASSERT_EQ("", png.fault);
  EXPECT_EQ(static_cast<std::uint32_t>(kWidth), png.width);
  EXPECT_EQ(static_cast<std::uint32_t>(kHeight), png.height);
#ifndef KORA_HAVE_ZLIB
  // Returns from the test here; the size checks above have already counted.
  GTEST_SKIP() << "the pixels were not looked at: built without zlib";
#endif
  ASSERT_EQ(static_cast<std::size_t>(kWidth) * kHeight, png.pixels.size());
  // A drawing: many colours, and no one colour covering nearly everything.
  std::map<std::uint32_t, std::size_t> colours;
  for (std::uint32_t pixel : png.pixels) ++colours[pixel];
  std::size_t most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  EXPECT_GT(colours.size(), 16u);
  // Of 1152000 pixels, the commonest colour must cover fewer than 1036800.
  EXPECT_LT(most, png.pixels.size() * 9 / 10);

  // With the user's setting dark, the page is dark.
  const fs::path dark_shot = work_ / "dark.png";
  const Outcome dark_run = RunChromium(
      chromium_, work_, "dark",
      {"--force-dark-mode", "--hide-scrollbars", "--screenshot=" + dark_shot.string(), size}, page);
  ASSERT_EQ(0, dark_run.exit_code) << dark_run.err;
  const Png dark = DecodePng(ReadText(dark_shot.string()));
  ASSERT_EQ("", dark.fault);
  // Equal counts also keep the index into the dark pixels below in range.
  ASSERT_EQ(png.pixels.size(), dark.pixels.size());
  // The sum of the three channels, from 0 for black to 765 for white. The limits 600 and 150 below
  // are averages of 200 and 50 per channel.
  auto brightness = [](std::uint32_t pixel) {
    return (pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF);
  };
  // Index 2 * 1280 + 2 is the third pixel of the third row.
  EXPECT_GT(brightness(png.pixels[2 * kWidth + 2]), 600u);  // the page's corner
  EXPECT_LT(brightness(dark.pixels[2 * kWidth + 2]), 150u);
}

// The console check sees what a faulty page logs, so its silence above
// means something.
TEST_F(Chromium, ConsoleMessagesAreSeen) {
  const fs::path page = work_ / "faulty.html";
  // Calling a name that is not defined throws an error nothing catches, which the browser logs as
  // one console message.
  std::ofstream(page)
      << "<!DOCTYPE html><html><body><p>x</p><script>undefinedFunction();</script></body></html>\n";
  const Outcome dom = RunChromium(chromium_, work_, "faulty", {"--dump-dom"}, page);
  ASSERT_EQ(0, dom.exit_code) << dom.err;
  EXPECT_EQ(1u, ConsoleLines(dom.err).size()) << dom.err;
}

}  // namespace
}  // namespace krbdump

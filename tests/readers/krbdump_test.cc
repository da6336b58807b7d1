#include "krb_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compile.h"

namespace krbdump {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string TempName(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()))).string();
}

// Compiles a script with the compiler; the file's bytes, or nothing when
// the compile reported errors.
Bytes CompileScript(const std::string& script, std::string* console = nullptr) {
  const std::string source = TempName("rt") + ".KRS";
  const std::string target = TempName("rt") + ".KRB";
  std::ofstream(source, std::ios::binary) << script;
  auto c = std::make_unique<kora::Compile>();
  int code = kora::RunKora(*c, {source, target});
  if (console != nullptr) *console = c->diagnostics.console;
  Bytes bytes;
  if (code == 0) {
    std::ifstream in(target, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(source);
  std::filesystem::remove(target);
  return bytes;
}

std::string Dump(const Bytes& bytes) {
  Image image;
  Fault fault;
  EXPECT_TRUE(ReadImage(bytes, image, fault)) << fault.offset << ": " << fault.what;
  return DumpScript(image);
}

// The dump of a compiled script compiles to the very same bytes.
void ExpectRoundTrip(const std::string& script) {
  std::string console;
  Bytes first = CompileScript(script, &console);
  ASSERT_FALSE(first.empty()) << console << script;
  std::string dumped = Dump(first);
  Bytes second = CompileScript(dumped, &console);
  EXPECT_EQ(first, second) << console << "--- script:\n" << script << "--- dumped:\n" << dumped;
}

TEST(Krbdump, SmallFilesGiveBackTheirScripts) {
  EXPECT_EQ("CTRL-a : CursorUp;\n", Dump(CompileScript("CTRL-a : CursorUp;")));
  EXPECT_EQ("CTRL-k + b : CursorUp;\n", Dump(CompileScript("CTRL-k + b : CursorUp;")));
  EXPECT_EQ("", Dump(CompileScript("MACRO m CursorUp END;")));
  EXPECT_EQ("CTRL-k + ^ b : BEGIN CursorUp; InsertText(\"a\\134\\\"\\015\") END;\nF1 : GoToLine(300);\n",
            Dump(CompileScript("CTRL-k + ^ CTRL-B : BEGIN cursorup; InsertText('a\\\\\\\"\\n') END; f01 : GoToLine(300);")));
}

TEST(Krbdump, ExampleKeymapRoundTrips) {
  std::ifstream in(KORA_EXAMPLES "/default.krs", std::ios::binary);
  ExpectRoundTrip(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Random scripts with prefixes, letter forms, macros using macros, numbers
// and strings with every kind of escape.
TEST(Krbdump, GeneratedScriptsRoundTrip) {
  std::mt19937 random(7);  // fixed, so a failure repeats
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string> keys = {"a", "b", "Q", "z", "5", "F1", "f12", "home", "end", "del", "space", "esc",
                                         "!", ":", ";", "[", "]", "\\", "/", ".", ",", "?", "<", "^ ^", "@ @", "(", "{"};
  const std::vector<std::string> modifiers = {"", "", "CTRL-", "ALT-", "SHIFT-", "CTRL-ALT-", "SHIFT-CTRL-ALT-"};
  const std::vector<std::string> calls = {"CursorUp", "SaveFile", "GoToLine(0)", "GoToLine(9)", "GoToLine(65535)",
                                          "InsertText(\"x\\x41\\101\\t\\q\\\"\")", "InsertText('y')",
                                          "InsertText(\"\")", "GotoWindow1", "InsertText(\"\\377\\x7f\")"};
  int compiled = 0;
  for (int round = 0; round < 600; ++round) {
    std::string script = "MACRO m1 CursorUp; InsertText(\"a\") END;\nMACRO m2 m1; m1; SaveAll END;\n";
    int items = 1 + static_cast<int>(random() % 25);
    for (int i = 0; i < items; ++i) {
      std::string sequence = pick(modifiers) + pick({"a", "b", "CTRL-k", "CTRL-q", "F2", "x"});
      int more = static_cast<int>(random() % 3);
      for (int k = 0; k < more; ++k) {
        std::string form = random() % 5 == 0 ? (random() % 2 ? "^ " : "@ ") : "";
        sequence += " + " + (form.empty() ? pick(modifiers) + pick(keys) : form + pick({"c", "D", "e"}));
      }
      std::string command = random() % 3 == 0 ? "BEGIN " + pick(calls) + "; m2; " + pick(calls) + " END"
                                              : (random() % 4 == 0 ? "m1" : pick(calls));
      script += sequence + " : " + command + ";\n";
    }
    std::string console;
    if (CompileScript(script, &console).empty()) continue;  // a redefinition: not every draw is a valid script
    ++compiled;
    ExpectRoundTrip(script);
  }
  EXPECT_GT(compiled, 50);
}

struct Corruption {
  const char* what;
  std::function<void(Bytes&)> change;
  std::string message;  // "offset: what"
};

TEST(Krbdump, CorruptFilesGetOneClearMessage) {
  // CTRL-k + b : CursorUp;  -- 109 bytes: directory at 38 and 42, code at
  // 46 (FF 01) and 48, entries at 61 and 65, delimiters at 69.
  const Bytes good = CompileScript("CTRL-k + b : CursorUp;");
  ASSERT_EQ(109u, good.size());
  auto word = [](Bytes& b, std::size_t at, unsigned value) {
    b[at] = static_cast<std::uint8_t>(value);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  const Corruption cases[] = {
      {"truncated", [](Bytes& b) { b.resize(60); }, "0: file of 60 bytes is too short (at least 82)"},
      {"overlong", [](Bytes& b) { b.push_back(0); }, "0: header gives the size 109, the file has 110 bytes"},
      {"version", [&](Bytes& b) { word(b, 2, 2); }, "2: format number 2, not 1"},
      {"delimiter offset", [&](Bytes& b) { word(b, 4, 60); }, "4: delimiter table at 60, not at 69"},
      {"word set", [](Bytes& b) { b[10] ^= 1; }, "10: word character set differs"},
      {"delimiters", [](Bytes& b) { b[70] = '!'; }, "70: delimiter table differs"},
      {"entries outside", [&](Bytes& b) { word(b, 38, 200); }, "38: key entries start at 200, outside the file's layout"},
      {"second table", [&](Bytes& b) { word(b, 42, 61); }, "42: table 1 starts at 61, its entries begin at 65"},
      {"counts", [&](Bytes& b) { word(b, 44, 2); }, "44: table 1 counts more entries than the file holds"},
      {"code offset", [&](Bytes& b) { word(b, 67, 70); }, "67: code offset 70 lies outside the code area"},
      {"stray byte", [](Bytes& b) { b[60] = 0x03; }, "60: byte 0x03 begins no command call"},
      // The end byte of b's code taken out, and the layout moved up to match.
      {"no end byte", [&](Bytes& b) {
         b.erase(b.begin() + 60);
         word(b, 0, 108);
         word(b, 4, 68);
         word(b, 38, 60);
         word(b, 42, 64);
       }, "48: code has no end byte within the code area"},
      {"bad item", [](Bytes& b) { b[48] = 0x10; }, "48: byte 0x10 begins no command call"},
      {"bad sub-table", [](Bytes& b) { b[47] = 7; }, "47: sub-table reference names table 7 of 2"},
      {"cycle", [](Bytes& b) { b[47] = 0; }, "47: sub-table reference names table 0 of 2"},
      {"name", [](Bytes& b) { b[50] = '-'; }, "49: command name '-ursorUp' cannot be written in a script"},
      {"twice", [&](Bytes& b) { word(b, 61, 11); word(b, 63, 46); word(b, 65, 11); word(b, 67, 46); }, "47: table 1 is reached twice or in a cycle"},
  };
  for (const Corruption& test : cases) {
    Bytes bytes = good;
    test.change(bytes);
    Image image;
    Fault fault;
    EXPECT_FALSE(ReadImage(bytes, image, fault)) << test.what;
    EXPECT_EQ(test.message, std::to_string(fault.offset) + ": " + fault.what) << test.what;
  }
}

TEST(Krbdump, ProgramPrintsTheScriptOrTheFault) {
  const std::string name = TempName("dump") + ".KRB";
  Bytes bytes = CompileScript("CTRL-a : CursorUp;");
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::string command = std::string(KRBDUMP_PROGRAM) + " " + name + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  char line[256] = {};
  ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
  EXPECT_STREQ("CTRL-a : CursorUp;\n", line);
  EXPECT_EQ(0, pclose(pipe));
  std::ofstream(name, std::ios::binary | std::ios::trunc) << "short";
  pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
  EXPECT_EQ("krbdump: " + name + ": offset 0: file of 5 bytes is too short (at least 82)\n", std::string(line));
  EXPECT_EQ(1, WEXITSTATUS(pclose(pipe)));
  std::filesystem::remove(name);
}

}  // namespace
}  // namespace krbdump

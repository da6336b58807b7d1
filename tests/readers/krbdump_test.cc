// SPDX-License-Identifier: MIT
#include "krb_image.h"

#include "common/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compile_helpers.h"
#include "format/krb_layout.h"

namespace krbdump {
namespace {

TEST(Krbdump, SmallFilesGiveBackTheirScripts) {
  EXPECT_EQ("CTRL-a : CursorUp;\n", Dump(CompileScript("CTRL-a : CursorUp;")));
  EXPECT_EQ("CTRL-k + b : CursorUp;\n", Dump(CompileScript("CTRL-k + b : CursorUp;")));
  EXPECT_EQ("", Dump(CompileScript("MACRO m CursorUp END;")));
  EXPECT_EQ(
      "CTRL-k + ^ b : BEGIN CursorUp; InsertText(\"a\\134\\\"\\015\") END;\nF1 : GoToLine(300);\n",
      Dump(CompileScript("CTRL-k + ^ CTRL-B : BEGIN cursorup; InsertText('a\\\\\\\"\\n') END; f01 "
                         ": GoToLine(300);")));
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
  const std::vector<std::string> keys = {
      "a", "b", "Q", "z",  "5", "F1", "f12", "home", "end", "del", "space", "esc", "!", ":",
      ";", "[", "]", "\\", "/", ".",  ",",   "?",    "<",   "^ ^", "@ @",   "(",   "{"};
  const std::vector<std::string> modifiers = {"",       "",          "CTRL-",          "ALT-",
                                              "SHIFT-", "CTRL-ALT-", "SHIFT-CTRL-ALT-"};
  const std::vector<std::string> calls = {
      "CursorUp",        "SaveFile",
      "GoToLine(0)",     "GoToLine(9)",
      "GoToLine(65535)", "InsertText(\"x\\x41\\101\\t\\q\\\"\")",
      "InsertText('y')", "InsertText(\"\")",
      "GotoWindow1",     "InsertText(\"\\377\\x7f\")"};
  int compiled = 0;
  for (int round = 0; round < 600; ++round) {
    std::string script =
        "MACRO m1 CursorUp; InsertText(\"a\") END;\nMACRO m2 m1; m1; SaveAll END;\n";
    int items = 1 + static_cast<int>(random() % 25);
    for (int i = 0; i < items; ++i) {
      std::string sequence = pick(modifiers) + pick({"a", "b", "CTRL-k", "CTRL-q", "F2", "x"});
      int more = static_cast<int>(random() % 3);
      for (int k = 0; k < more; ++k) {
        std::string form = random() % 5 == 0 ? (random() % 2 ? "^ " : "@ ") : "";
        sequence +=
            " + " + (form.empty() ? pick(modifiers) + pick(keys) : form + pick({"c", "D", "e"}));
      }
      std::string command = random() % 3 == 0
                                ? "BEGIN " + pick(calls) + "; m2; " + pick(calls) + " END"
                                : (random() % 4 == 0 ? "m1" : pick(calls));
      script += sequence + " : " + command + ";\n";
    }
    std::string console;
    if (CompileScript(script, &console).empty())
      continue;  // a redefinition: not every draw is a valid script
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
      {"truncated", [](Bytes& b) { b.resize(60); },
       "0: file of 60 bytes is too short (at least 82)"},
      {"overlong", [](Bytes& b) { b.push_back(0); },
       "0: header gives the size 109, the file has 110 bytes"},
      {"version", [&](Bytes& b) { word(b, 2, 2); }, "2: format number 2, not 1"},
      {"delimiter offset", [&](Bytes& b) { word(b, 4, 60); },
       "4: delimiter table at 60, not at 69"},
      {"word set", [](Bytes& b) { b[10] ^= 1; }, "10: word character set differs"},
      {"delimiters", [](Bytes& b) { b[70] = '!'; }, "70: delimiter table differs"},
      {"entries outside", [&](Bytes& b) { word(b, 38, 200); },
       "38: key entries start at 200, outside the file's layout"},
      {"second table", [&](Bytes& b) { word(b, 42, 61); },
       "42: table 1 starts at 61, its entries begin at 65"},
      {"counts", [&](Bytes& b) { word(b, 44, 2); },
       "44: table 1 counts more entries than the file holds"},
      {"code offset", [&](Bytes& b) { word(b, 67, 70); },
       "67: code offset 70 lies outside the code area"},
      {"stray byte", [](Bytes& b) { b[60] = 0x03; }, "60: byte 0x03 begins no command call"},
      // The end byte of b's code taken out, and the layout moved up to match.
      {"no end byte",
       [&](Bytes& b) {
         b.erase(b.begin() + 60);
         word(b, 0, 108);
         word(b, 4, 68);
         word(b, 38, 60);
         word(b, 42, 64);
       },
       "48: code has no end byte within the code area"},
      {"bad item", [](Bytes& b) { b[48] = 0x10; }, "48: byte 0x10 begins no command call"},
      {"bad sub-table", [](Bytes& b) { b[47] = 7; }, "47: sub-table reference names table 7 of 2"},
      {"cycle", [](Bytes& b) { b[47] = 0; }, "47: sub-table reference names table 0 of 2"},
      {"name", [](Bytes& b) { b[50] = '-'; },
       "49: command name '-ursorUp' cannot be written in a script"},
      {"twice",
       [&](Bytes& b) {
         word(b, 61, 11);
         word(b, 63, 46);
         word(b, 65, 11);
         word(b, 67, 46);
       },
       "47: table 1 is reached twice or in a cycle"},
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

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end) {
    end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// A file laid out from its tables, in the order given, whether a compiler
// would write it so or not: each entry a key and either a command (a call
// without parameters) or the number of the sub-table it leads to.
struct Entry {
  std::uint16_t key;
  std::string command;
  int sub_table = -1;
  Bytes code = {};  // when given, the code's bytes as they are
};
using Tables = std::vector<std::vector<Entry>>;

Bytes Layout(const Tables& tables) {
  Bytes b(kora::kHeaderSize + kora::kDirectoryEntrySize * tables.size());
  auto word = [&](std::size_t at, std::size_t value) {
    b[at] = static_cast<std::uint8_t>(value);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  std::vector<std::size_t> codes;
  for (const auto& table : tables) {
    for (const Entry& e : table) {
      codes.push_back(b.size());
      if (!e.code.empty()) {
        b.insert(b.end(), e.code.begin(), e.code.end());
        continue;
      }
      if (e.sub_table >= 0) {
        b.insert(b.end(), {kora::kSubTableRef, static_cast<std::uint8_t>(e.sub_table)});
        continue;
      }
      b.insert(b.end(), {kora::kOpSmallNumber, kora::kOpCommandName});
      b.insert(b.end(), e.command.begin(), e.command.end());
      b.insert(b.end(), {0, kora::kOpCallEnd, kora::kOpEnd});
    }
  }
  const std::size_t entries = b.size();
  word(kora::kHeaderSize, entries);
  std::size_t listed = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    word(kora::kHeaderSize + kora::kDirectoryEntrySize * t, entries + 4 * listed);
    word(kora::kHeaderSize + kora::kDirectoryEntrySize * t + 2, tables[t].size());
    for (const Entry& e : tables[t]) {
      b.resize(b.size() + 4);
      word(b.size() - 4, e.key);
      word(b.size() - 2, codes[listed++]);
    }
  }
  word(4, b.size());
  b.insert(b.end(), kora::kDelimiterPairs.begin(), kora::kDelimiterPairs.end());
  word(0, b.size());
  word(2, kora::kFormatVersion);
  std::copy(kora::kWordCharSet.begin(), kora::kWordCharSet.end(),
            b.begin() + kora::kWordCharSetOffset);
  return b;
}

// Table 0 with `prefixes` prefix keys, each leading to a table of one key.
Tables PrefixTables(int prefixes) {
  Tables tables(1);
  for (int i = 0; i < prefixes; ++i) {
    tables[0].push_back({static_cast<std::uint16_t>(1000 + i), "", i + 1});
    tables.push_back({{'x', "CursorUp"}});
  }
  return tables;
}

std::string FaultOf(const Bytes& bytes) {
  Image image;
  Fault fault;
  if (ReadImage(bytes, image, fault)) return "read";
  return std::to_string(fault.offset) + ": " + fault.what;
}

// Faults that only a file no compiler writes can have.
TEST(Krbdump, LayoutFaults) {
  // F1 : GoToLine(3);  -- the call: 07 (3), 05 (one parameter), name, 03 03.
  const Bytes call = CompileScript("F1 : GoToLine(3);");
  const std::vector<std::uint8_t> param = {0x07, 0x05, kora::kOpCommandName};
  const auto at = static_cast<std::size_t>(
      std::search(call.begin(), call.end(), param.begin(), param.end()) - call.begin());
  ASSERT_LT(at, call.size());
  const std::size_t closing = at + 12;  // after 07 05 01 "GoToLine" 00
  ASSERT_EQ(kora::kOpCallEnd, call[closing]);
  ASSERT_EQ(kora::kOpCallEnd, call[closing + 1]);
  struct Case {
    const char* what;
    Bytes bytes;
    std::string fault;
  };
  auto changed = [](Bytes b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
  };
  const Case cases[] = {
      {"a parameter count of 2", changed(call, at + 1, 0x06),
       std::to_string(at + 1) + ": parameter not followed by the parameter count 1"},
      {"a call closed once", changed(call, closing + 1, kora::kOpEnd),
       std::to_string(closing + 1) + ": call not closed by 0x03"},
      {"a call never closed", changed(call, closing, kora::kOpEnd),
       std::to_string(closing) + ": call not closed by 0x03"},
      {"100 tables", Layout(PrefixTables(99)), "read"},
      {"101 tables", Layout(PrefixTables(100)), "38: 101 tables, more than 100"},
      // Codes of 13 bytes at 42 and 55; the entries at 68 and 72.
      {"a key twice", Layout({{{'a', "CursorUp"}, {'a', "SaveFile"}}}),
       "72: key 97 appears twice in table 0"},
      {"a table no key leads to", Layout({{{'a', "CursorUp"}}, {{'b', "SaveFile"}}}),
       "42: table 1 is not reached from the main table"},
      // Codes at 42, the one table's single entry right after them.
      {"a name with digits and _", Layout({{{'a', "Go_To2"}}}), "read"},
      {"a keyword as the name", Layout({{{'a', "end"}}}),
       "43: command name 'end' cannot be written in a script"},
      {"a name that starts with a digit", Layout({{{'a', "2go"}}}),
       "43: command name '2go' cannot be written in a script"},
      {"an empty name", Layout({{{'a', ""}}}), "43: command name '' cannot be written in a script"},
      {"a code of its end byte alone", Layout({{{'a', "", -1, {kora::kOpEnd}}}}),
       "42: code holds no command call"},
      {"a parameter without a name", Layout({{{'a', "", -1, {0x07, 0x05, 0x03, 0x02}}}}),
       "44: command name expected"},
      {"a number past 16 bits",
       Layout({{{'a', "", -1, {0x0E, 0, 0, 1, 0, 0x05, 0x01, 'G', 'o', 0, 0x03, 0x03, 0x02}}}}),
       "42: number 65536 is larger than 65535"},
      {"a number cut short", Layout({{{'a', "", -1, {0x0E, 0x01, 0x00}}}}),
       "42: number cut short by the end of the code area"},
      {"a string cut short", Layout({{{'a', "", -1, {0x0F, 'a'}}}}),
       "42: string without its terminating zero"},
      {"a name cut short", Layout({{{'a', "", -1, {0x04, 0x01, 'G', 'o'}}}}),
       "43: command name without its terminating zero"},
      {"a sub-table reference cut short", Layout({{{'a', "", -1, {0xFF}}}}),
       "42: sub-table reference cut short"},
      {"a code offset between two directory entries",
       [] {
         Bytes b = Layout({{{'a', "", -1, {0x02, 0x04, 0x01, 'G', 'o', 0, 0x03, 0x02}}}});
         b[52] = 43;  // the entry's code, one byte on
         return b;
       }(),
       "52: code area start 43 does not follow a table directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fault, FaultOf(c.bytes)) << c.what;
}

// The sub-tables in an order the compiler never writes (the first prefix
// key leads to the last table): every binding is still dumped, and the dump
// compiles to the same bindings.
TEST(Krbdump, TableOrderNoCompilerWritesKeepsEveryBinding) {
  const Bytes odd = Layout({{{'p', "", 2}, {'q', "", 1}, {'a', "SaveAll"}},
                            {{'x', "CursorUp"}, {'z', "CursorDown"}},
                            {{'y', "SaveFile"}}});
  const std::string dumped = Dump(odd);
  auto sorted_lines = [](const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ((std::vector<std::string>{"a : SaveAll;\n", "p + y : SaveFile;\n",
                                      "q + x : CursorUp;\n", "q + z : CursorDown;\n"}),
            sorted_lines(dumped));
  const Bytes again = CompileScript(dumped);
  ASSERT_FALSE(again.empty()) << dumped;
  EXPECT_EQ(sorted_lines(dumped), sorted_lines(Dump(again)));
}

TEST(Krbdump, ProgramPrintsTheScriptOrTheFault) {
  const std::string name = TempName("dump") + ".KRB";
  Bytes bytes = CompileScript("CTRL-a : CursorUp;");
  WriteFile(name, bytes);
  const kora_test::Launch command{.program = KRBDUMP_PROGRAM, .args = {name}, .merged = true};
  Outcome run = kora_test::RunChild(command);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ("/* " + name + ": 1 table, 1 binding */\n", lines[0]);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("CTRL-a : CursorUp;\n", lines[1]);
  EXPECT_EQ(0, run.status);
  std::ofstream(name, std::ios::binary | std::ios::trunc) << "short";
  run = kora_test::RunChild(command);
  lines = Lines(run.out);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ("krbdump: " + name + ": offset 0: file of 5 bytes is too short (at least 82)\n",
            lines[0]);
  EXPECT_EQ(1, WEXITSTATUS(run.status));
  std::filesystem::remove(name);
}

std::string Program() { return std::string(KRBDUMP_PROGRAM); }

// The program and the blank-separated words of `args`.
std::vector<std::string> Command(const std::string& args) {
  std::vector<std::string> words = {Program()};
  std::istringstream in(args);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(KrbdumpProgram, HelpVersionAndUsage) {
  struct Case {
    std::string args;
    int exit_code;
    std::string out;  // exact, or a beginning when it ends in "..."
    std::string err;
  } cases[] = {
      {"--help", 0, "usage: krbdump [--html] FILE\n...", ""},
      {"--version", 0, "krbdump (Kora kit) " KORA_VERSION "\n", ""},
      {"", 2, "", "usage: krbdump [--html] FILE\n..."},
      {"--frobnicate x.KRB", 2, "",
       "krbdump: unknown option '--frobnicate'\nusage: krbdump [--html] FILE\n..."},
      {"-x", 2, "", "krbdump: unknown option '-x'\nusage: krbdump [--html] FILE\n..."},
      {"a.KRB b.KRB", 2, "", "usage: krbdump [--html] FILE\n..."},
      {"--html", 2, "", "usage: krbdump [--html] FILE\n..."},
      {"-- --nosuch", 1, "", "krbdump: --nosuch: cannot open the file\n"},
  };
  auto matches = [](const std::string& want, const std::string& got) {
    if (want.size() >= 3 && want.compare(want.size() - 3, 3, "...") == 0)
      return got.rfind(want.substr(0, want.size() - 3), 0) == 0;
    return want == got;
  };
  for (const Case& c : cases) {
    const Outcome run = RunCommand(Command(c.args));
    EXPECT_EQ(c.exit_code, run.exit_code) << c.args;
    EXPECT_TRUE(matches(c.out, run.out)) << c.args << ":\n" << run.out;
    EXPECT_TRUE(matches(c.err, run.err)) << c.args << ":\n" << run.err;
  }
}

// A code no script can write (here 35, "#", which the lexer rejects) stays
// a comment with the binding in it, and the exit code says it was lost.
TEST(KrbdumpProgram, UnwritableCodeIsACommentAndExitCodeThree) {
  Bytes bytes = CompileScript("a : CursorUp; CTRL-k + b : SaveFile;");
  ASSERT_FALSE(bytes.empty());
  // Table 0 holds CTRL-k, then a (newest first); patch a's key code.
  const std::size_t entries = bytes[38] | bytes[39] << 8;
  ASSERT_EQ('a', bytes[entries + 4]);
  bytes[entries + 4] = '#';
  const std::string name = TempName("lost") + ".KRB";
  WriteFile(name, bytes);
  const Outcome run = RunCommand({Program(), name});
  EXPECT_EQ(3, run.exit_code);
  EXPECT_EQ("/* " + name + ": 2 tables, 2 bindings */\n",
            run.out.substr(0, run.out.find('\n') + 1));
  EXPECT_NE(std::string::npos,
            run.out.find("/* key code 35 cannot be written in a script: <35> : CursorUp; */\n"))
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find("CTRL-k + b : SaveFile;\n")) << run.out;
  EXPECT_EQ("krbdump: " + name +
                ": key code 35 cannot be written in a script; its bindings are left as comments\n",
            run.err);
  // What can be written compiles still.
  EXPECT_FALSE(CompileScript(run.out).empty());
  // The picture keeps the binding in its list of keys without a place.
  const Outcome html = RunCommand({Program(), "--html", name});
  EXPECT_EQ(0, html.exit_code) << html.err;
  EXPECT_NE(std::string::npos, html.out.find("<li data-binding=\"/* key code 35 cannot be written "
                                             "in a script: &lt;35&gt; : CursorUp; */\">"));
  EXPECT_NE(std::string::npos, html.out.find("<h3>keys no script can write</h3>"));
  std::filesystem::remove(name);
}

// A call of a name that is no built-in command, as the compiler writes it
// (a letter changed, another letter case), would make a script that does
// not compile: the binding stays a comment, standard error names the
// command, and the exit code is 3. What is left compiles.
TEST(KrbdumpProgram, ForeignCommandIsACommentAndExitCodeThree) {
  // Each name replaces one of the same length in the compiled file.
  struct Change {
    std::string from;
    std::string to;
  };
  struct Case {
    const char* what;
    std::string script;
    std::vector<Change> changes;
    bool lost_key;     // key a's code changed to 35, which no script writes
    std::string line;  // the dump's line for key a
    std::string err;   // after "krbdump: NAME: "
  } cases[] = {
      {"a letter changed",
       "a : CursorUp; b : SaveFile;",
       {{"CursorUp", "CursorUq"}},
       false,
       "/* command CursorUq is no built-in command: a : CursorUq; */",
       "command CursorUq is no built-in command; its bindings are left as comments\n"},
      {"another letter case",
       "a : CursorUp; b : SaveFile;",
       {{"CursorUp", "cursorup"}},
       false,
       "/* command cursorup is no built-in command: a : cursorup; */",
       "command cursorup is no built-in command; its bindings are left as comments\n"},
      {"two in one binding",
       "a : BEGIN CursorUp; InsertText(\"*/\"); CursorUp END; b : SaveFile;",
       {{"CursorUp", "CursorUq"}, {"InsertText", "InsertTexx"}},
       false,
       "/* commands CursorUq, InsertTexx are no built-in commands: a : BEGIN CursorUq; "
       "InsertTexx(\"* /\"); CursorUp END; */",
       "commands CursorUq, InsertTexx are no built-in commands; their bindings are left as "
       "comments\n"},
      {"with a lost key",
       "a : CursorUp; b : SaveFile;",
       {{"CursorUp", "CursorUq"}},
       true,
       "/* key code 35 cannot be written in a script; command CursorUq is no built-in command: "
       "<35> : CursorUq; */",
       "key code 35 cannot be written in a script; its bindings are left as comments\n"
       "krbdump: {name}: command CursorUq is no built-in command; its bindings are left as "
       "comments\n"},
  };
  for (const Case& c : cases) {
    Bytes bytes = CompileScript(c.script);
    ASSERT_FALSE(bytes.empty()) << c.what;
    std::string text(bytes.begin(), bytes.end());
    for (const Change& change : c.changes) {
      const std::size_t at = text.find(change.from);
      ASSERT_NE(std::string::npos, at) << c.what;
      text.replace(at, change.to.size(), change.to);
    }
    bytes.assign(text.begin(), text.end());
    if (c.lost_key) {
      const std::size_t entries = bytes[38] | bytes[39] << 8;
      ASSERT_EQ('a', bytes[entries + 4]);  // newest first: b, then a
      bytes[entries + 4] = '#';
    }
    const std::string name = TempName("foreign") + ".KRB";
    WriteFile(name, bytes);
    const Outcome run = RunCommand({Program(), name});
    std::filesystem::remove(name);
    EXPECT_EQ(3, run.exit_code) << c.what;
    EXPECT_EQ("/* " + name + ": 1 table, 2 bindings */\n" + c.line + "\nb : SaveFile;\n", run.out)
        << c.what;
    std::string err = "krbdump: " + name + ": " + c.err;
    for (std::size_t at; (at = err.find("{name}")) != std::string::npos;) err.replace(at, 6, name);
    EXPECT_EQ(err, run.err) << c.what;
    EXPECT_EQ(CompileScript("b : SaveFile;"), CompileScript(run.out)) << c.what;
  }
}

// Control bytes of the file name and of the file's contents reach standard
// error as \ooo: each message is one line and holds no escape sequence.
TEST(KrbdumpProgram, ControlBytesInMessagesAreEscaped) {
  const std::string stem = TempName("ctl");
  const std::string raw = stem + "\n\x1b]0;PWNED\x07\x1b[2J";
  const std::string shown = stem + "\\012\\033]0;PWNED\\007\\033[2J";
  Bytes good = CompileScript("CTRL-k + b : CursorUp;");
  ASSERT_EQ(109u, good.size());
  Bytes bad_name = good;
  bad_name[50] = 0x1b;  // the command name's first letter: see the corruptions above
  bad_name[51] = '\n';
  Bytes lost_key = CompileScript("a : CursorUp;");
  ASSERT_FALSE(lost_key.empty());
  lost_key[(lost_key[38] | lost_key[39] << 8)] = '#';  // its one key entry's code
  const Bytes short_file(5, 'x');
  struct Case {
    const char* what;
    const Bytes* file;  // written under the raw name; none: no such file
    std::string arg;
    int exit_code;
    std::string err;
  } cases[] = {
      {"missing", nullptr, raw + ".KRB", 1, "krbdump: " + shown + ".KRB: cannot open the file\n"},
      {"short", &short_file, raw + ".KRB", 1,
       "krbdump: " + shown + ".KRB: offset 0: file of 5 bytes is too short (at least 82)\n"},
      {"fault", &bad_name, raw + ".KRB", 1,
       "krbdump: " + shown +
           ".KRB: offset 49: command name '\\033\\012rsorUp' cannot be written in a script\n"},
      {"lost", &lost_key, raw + ".KRB", 3,
       "krbdump: " + shown +
           ".KRB: key code 35 cannot be written in a script; its bindings are left as comments\n"},
      {"option", nullptr, "-\x1b[2J\n", 2,
       "krbdump: unknown option '-\\033[2J\\012'\nusage: krbdump [--html] FILE\n"},
  };
  for (const Case& c : cases) {
    if (c.file != nullptr) WriteFile(raw + ".KRB", *c.file);
    const Outcome run = RunCommand({Program(), c.arg});
    std::filesystem::remove(raw + ".KRB");
    EXPECT_EQ(c.exit_code, run.exit_code) << c.what;
    EXPECT_EQ(c.err, run.err.substr(0, c.err.size())) << c.what;
    const std::string first_line = run.err.substr(0, run.err.find('\n'));
    for (char ch : first_line)
      EXPECT_FALSE((ch >= 0 && ch < 0x20 && ch != '\t') || ch == 0x7f) << c.what;
  }
}


// A file named "-" is a file like any other; output that cannot be written
// (a full device) fails the run, as a script and as a page; two keys lost
// are named together.
TEST(KrbdumpProgram, DashFileFullDeviceAndKeysLost) {
  kora_test::ScratchDir dir;
  Bytes two_lost = CompileScript("a : CursorUp; b : SaveFile;");
  ASSERT_FALSE(two_lost.empty());
  const std::size_t entries = two_lost[38] | two_lost[39] << 8;
  two_lost[entries] = '#';
  two_lost[entries + 4] = '#' + 1;
  WriteFile((dir.path / "-").string(), CompileScript("CTRL-a : CursorUp;"));
  WriteFile((dir.path / "lost.KRB").string(), two_lost);
  struct Case {
    std::vector<std::string> args;
    kora_test::Output output;
    int exit_code;
    std::string out;  // its beginning
    std::string err;  // its beginning
  } cases[] = {
      {{"-"}, kora_test::Output::Collect, 0, "/* -: 1 table, 1 binding */\nCTRL-a : CursorUp;\n", ""},
      {{"--", "-"}, kora_test::Output::Collect, 0, "/* -: 1 table", ""},
      {{"-"}, kora_test::Output::Full, 1, "", "krbdump: "},
      {{"--html", "-"}, kora_test::Output::Full, 1, "", "krbdump: "},
      {{"lost.KRB"}, kora_test::Output::Collect, 3, "/* lost.KRB: 1 table, 2 bindings */\n",
       "krbdump: lost.KRB: key codes 36, 35 cannot be written in a script; their bindings are "
       "left as comments\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = kora_test::RunChild(
        {.program = Program(), .args = c.args, .dir = dir.path, .output = c.output});
    const std::string what = c.args.back() + (c.output == kora_test::Output::Full ? " full" : "");
    EXPECT_EQ(c.exit_code, run.exit_code) << what << ": " << run.err;
    EXPECT_EQ(c.out, run.out.substr(0, c.out.size())) << what;
    EXPECT_EQ(c.err, run.err.substr(0, c.err.size())) << what;
  }
}
}  // namespace
}  // namespace krbdump

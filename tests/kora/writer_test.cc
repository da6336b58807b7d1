// SPDX-License-Identifier: MIT
#include "kora/writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "backend_fixture.h"
#include "kora/actions.h"
#include "script_fixture.h"
#include "support/process.h"

namespace kora {
namespace {

// The constant parts of every file, as the editor expects them.
const std::string kWordCharSet =
    "00 00 00 00 00 00 FF C0 7F FF FF E1 7F FF FF E0 FF FF FF E0 FC 00 04 00 FF FF FE FF FF FF FE "
    "FF";
const std::string kDelimiterPairs =
    "00 2F 2A 2A 2F "                                                          // /* */
    "01 28 00 29 00 "                                                          // ( )
    "01 5B 00 5D 00 "                                                          // [ ]
    "01 7B 00 7D 00 "                                                          // { }
    "01 3C 00 3E 00 "                                                          // < >
    "00 22 00 22 00 "                                                          // " "
    "00 27 00 27 00 "                                                          // ' '
    "02 00 00 00 00";                                                          // end of the table
const std::string kCursorUpCode = "04 01 " + Ascii("CursorUp") + " 00 03 02";  // 13 bytes

struct GoldenCase {
  const char* script;
  std::string file;
};

TEST(ConfigFile, GoldenBytes) {
  const GoldenCase kCases[] = {
      {"CTRL-a : CursorUp;",
       "63 00 01 00 3B 00 " + kWordCharSet +  // 99 bytes, delimiters at 59
           " 37 00 01 00 " +                  // table 0: entries at 55, one
           kCursorUpCode +                    // code at 42
           " 01 00 2A 00 " +                  // CTRL-a -> 42
           kDelimiterPairs},
      {"CTRL-k + b : CursorUp;",
       "6D 00 01 00 45 00 " + kWordCharSet +  // 109 bytes, delimiters at 69
           " 3D 00 01 00"                     // table 0: entries at 61, one
           " 41 00 01 00"                     // table 1: entries at 65, one
           " FF 01 " +                        // code at 46: sub-table 1
           kCursorUpCode +                    // code at 48
           " 0B 00 2E 00"                     // table 0: CTRL-k -> 46
           " 62 00 30 00 " +                  // table 1: b -> 48
           kDelimiterPairs},
      {"MACRO m CursorUp END;",
       "52 00 01 00 2A 00 " + kWordCharSet +  // 82 bytes, delimiters at 42
           " 2A 00 00 00 " +                  // table 0: no entries
           kDelimiterPairs},
      {"CTRL-k + ^b : CursorUp;",
       "75 00 01 00 4D 00 " + kWordCharSet +  // 117 bytes, delimiters at 77
           " 3D 00 01 00"                     // table 0: entries at 61, one
           " 41 00 03 00"                     // table 1: entries at 65, three
           " FF 01 " +                        // code at 46: sub-table 1
           kCursorUpCode +                    // code at 48, stored once
           " 0B 00 2E 00"                     // CTRL-k -> 46
           " 62 00 30 00"                     // b -> 48 (newest first)
           " 42 00 30 00"                     // B -> 48
           " 02 00 30 00 " +                  // CTRL-b -> 48
           kDelimiterPairs},
  };
  for (const GoldenCase& test : kCases) {
    const RunResult run = RunScript(test.script);
    EXPECT_EQ(0, run.exit_code) << test.script << run.console;
    EXPECT_EQ("No errors, No warnings, 0 lines, ", Untimed(run.console)) << test.script;
    ASSERT_TRUE(run.output.has_value()) << test.script;
    EXPECT_EQ(test.file, Hex(*run.output)) << test.script;
  }
}

TEST(ConfigFile, KeysInChainOrderTableByTable) {
  // Tables in number order, each newest key first; a code is stored where
  // its first key is met.
  const RunResult run = RunScript("a : CursorUp;\nCTRL-q + x : CursorUp;\nb : CursorDown;\n");
  ASSERT_TRUE(run.output.has_value()) << run.console;
  const std::string file = Hex(*run.output);
  const std::string cursor_down = "04 01 " + Ascii("CursorDown") + " 00 03 02";  // 15 bytes
  // Code at 46: b, then CTRL-q's reference at 61, a at 63, x at 76; entries at 89.
  EXPECT_NE(std::string::npos,
            file.find(cursor_down + " FF 01 " + kCursorUpCode + " " + kCursorUpCode +
                      " 62 00 2E 00 11 00 3D 00 61 00 3F 00 78 00 4C 00"));
}

// A file this run created is gone after a compile that failed; a file that
// was there keeps its bytes.
TEST(ConfigFile, WrittenOnlyWithoutErrors) {
  struct FileCase {
    const char* script;
    const char* existing;  // null: no file before the run
    const char* console;   // the diagnostic lines and the summary
    bool replaced;         // the file holds the compiled image afterwards
  };
  const FileCase kCases[] = {
      {"a : CursorUp;\n", nullptr, "No errors, No warnings, 1 lines, ", true},
      {"a : CursorUp;\n", "old", "No errors, No warnings, 1 lines, ", true},
      {"a : CursorUp;\n#\n", nullptr,
       "Error T.KRS 2: Unexpected token '#'.\n1 Error, No warnings, 2 lines, ", false},
      {"a : CursorUp;\nb : nosuch;\n", "old",
       "Error T.KRS 2: Undefined symbol 'NOSUCH'.\n1 Error, No warnings, 2 lines, ", false},
      {"a : CursorUp", nullptr, "Error T.KRS 1: Expected ';'.\n1 Error, No warnings, 0 lines, ",
       false},
  };
  for (const FileCase& test : kCases) {
    const RunResult run = test.existing ? RunScript(test.script, std::string_view(test.existing))
                                        : RunScript(test.script);
    EXPECT_EQ(test.replaced ? 0 : 1, run.exit_code) << test.script;
    EXPECT_EQ(test.console, Untimed(run.console)) << test.script;
    if (test.replaced) {
      ASSERT_TRUE(run.output.has_value());
      EXPECT_EQ(99u, run.output->size()) << test.script;
    } else if (test.existing) {
      ASSERT_TRUE(run.output.has_value());
      EXPECT_EQ(test.existing, std::string(run.output->begin(), run.output->end())) << test.script;
    } else {
      EXPECT_FALSE(run.output.has_value()) << test.script;
    }
  }
}

TEST(ConfigFile, TooLargeCodeAreaIsAnError) {
  const std::string fits = "a : InsertText(\"" + std::string(16384 - 18, 'x') + "\");\n";
  const RunResult small = RunScript(fits);
  EXPECT_EQ(0, small.exit_code) << small.console;

  const std::string script = "a : InsertText(\"" + std::string(16384 - 17, 'x') + "\");\n";
  for (const char* existing : {static_cast<const char*>(nullptr), "old"}) {
    const RunResult run =
        existing ? RunScript(script, std::string_view(existing)) : RunScript(script);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("Error T.KRS 2: Configuration file too large.\n1 Error, No warnings, 1 lines, ",
              Untimed(run.console));
    EXPECT_EQ(existing != nullptr, run.output.has_value());
    if (existing) {
      EXPECT_EQ("old", std::string(run.output->begin(), run.output->end()));
    }
  }
}

TEST(ConfigFile, ImageAbove65535BytesIsRefused) {
  // Entries alone can pass the limit only when very many keys share codes;
  // built directly, as no script of 65520 bytes gets there.
  Compile c;
  InitNameTable(c.names);
  Symbol* binding = NewBinding(c.names);
  binding->kind = SymbolKind::Code;
  const std::uint8_t code[] = {kOpEnd};
  binding->value = AppendCode(c.names, OutOfMemoryStop(c), code, 1);
  auto add_keys = [&](int count) {
    for (int i = 0; i < count; ++i) {
      KeyNode& node = c.keys.nodes.emplace_back();
      node.key = static_cast<std::uint16_t>(c.keys.nodes.size());
      node.binding = binding;
      node.next = c.keys.KeyTables[0];
      c.keys.KeyTables[0] = &node;
    }
  };
  std::vector<std::uint8_t> image;
  add_keys((65535 - 38 - 4 - 1 - 40) / 4);  // 16363 entries: 65535 bytes
  EXPECT_TRUE(BuildConfigImage(c.keys, c.names.CodeStore, image));
  EXPECT_EQ(65535u, image.size());
  add_keys(1);
  EXPECT_FALSE(BuildConfigImage(c.keys, c.names.CodeStore, image));
}

struct LimitedRun : RunResult {
  int leftovers = 0;  // files besides the script and the output afterwards
};

// Compiles in a child process whose files may not grow past `limit` bytes;
// returns the exit code and what it printed.
LimitedRun RunUnderFileSizeLimit(std::string_view script, std::optional<std::string_view> existing,
                                 rlim_t limit) {
  const std::string dir = RunDirectory();
  WriteBytes(dir + "T.KRS", script);
  unlink((dir + "T.KRB").c_str());
  if (existing) WriteBytes(dir + "T.KRB", *existing);
  const kora_test::Outcome child = kora_test::RunChild(
      {.file_size_limit = limit, .body = [&dir] {
         signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
         Compile c;
         const int code = RunKora(c, {dir + "T.KRS", dir + "T.KRB"});
         const std::string& text = c.diagnostics.console;
         for (std::size_t done = 0; done < text.size();) {
           const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
           if (n <= 0) break;
           done += static_cast<std::size_t>(n);
         }
         return code;
       }});
  EXPECT_FALSE(child.setup_failed) << child.err;
  LimitedRun run;
  run.exit_code = WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
  run.console = child.out.substr(std::string_view(kBanner).size());
  run.output = ReadBytes(dir + "T.KRB");
  unlink((dir + "T.KRS").c_str());
  unlink((dir + "T.KRB").c_str());
  if (DIR* entries = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(entries)) run.leftovers += entry->d_name[0] != '.';
    closedir(entries);
  }
  return run;
}

TEST(ConfigFile, FailedWriteIsAnErrorAndKeepsTheOldFile) {
  const char* script = "CTRL-a : CursorUp;\n";
  const LimitedRun created = RunUnderFileSizeLimit(script, std::nullopt, 50);
  EXPECT_EQ(1, created.exit_code);
  EXPECT_EQ("Error T.KRS 2: Can't write file T.KRB.\n1 Error, No warnings, 1 lines, ",
            Untimed(created.console));
  EXPECT_FALSE(created.output.has_value());

  const LimitedRun kept = RunUnderFileSizeLimit(script, std::string_view("old"), 50);
  EXPECT_EQ(1, kept.exit_code);
  ASSERT_TRUE(kept.output.has_value());
  EXPECT_EQ("old", std::string(kept.output->begin(), kept.output->end()));
  EXPECT_EQ(0, kept.leftovers);  // the temporary file is gone too

  const LimitedRun roomy = RunUnderFileSizeLimit(script, std::nullopt, 1000);
  EXPECT_EQ(0, roomy.exit_code) << roomy.console;
  ASSERT_TRUE(roomy.output.has_value());
  EXPECT_EQ(99u, roomy.output->size());
}

std::uint16_t Word(const std::vector<std::uint8_t>& image, std::size_t at) {
  return static_cast<std::uint16_t>(image.at(at) | image.at(at + 1) << 8);
}

// The shipped keymap compiles without errors, and from table 0 every table
// and every bound key of its file is reached exactly once.
TEST(DefaultKeymap, CompilesAndEveryKeyIsReachable) {
  const std::string out = RunDirectory() + "DEFAULT.KRB";
  Compile c;
  ASSERT_EQ(0, RunKora(c, {KORA_EXAMPLES "/default.krs", out})) << c.diagnostics.console;
  EXPECT_NE(std::string::npos, c.diagnostics.console.find("No errors, No warnings, "));
  const std::optional<std::vector<std::uint8_t>> file = ReadBytes(out);
  unlink(out.c_str());
  ASSERT_TRUE(file.has_value());
  const std::vector<std::uint8_t>& image = *file;

  ASSERT_EQ(image.size(), Word(image, 0));
  EXPECT_EQ(1, Word(image, 2));
  EXPECT_EQ(image.size() - 40, Word(image, 4));
  EXPECT_EQ(kWordCharSet, Hex(image.data() + 6, 32));
  EXPECT_EQ(kDelimiterPairs, Hex(image.data() + image.size() - 40, 40));

  // The same text compiled in memory keeps the very bytes of the file.
  std::ifstream in(KORA_EXAMPLES "/default.krs", std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Compile kept;
  kept.driver.output = KeepImage;
  EXPECT_EQ(0, CompileText(kept, script));
  EXPECT_EQ(image, kept.driver.image);
  Compile discarded;
  discarded.driver.output = DiscardImage;
  EXPECT_EQ(0, CompileText(discarded, script));
  EXPECT_TRUE(discarded.driver.image.empty());

  const std::size_t tables = c.keys.LastTableNumber + 1u;
  const std::size_t code_start = 38 + 4 * tables;
  const std::size_t entries_start = Word(image, 38);
  EXPECT_GT(tables, 4u);  // the prefixes CTRL-k, CTRL-q, CTRL-o and CTRL-o w
  std::vector<int> reached(tables, 0);
  reached[0] = 1;
  std::size_t entries = 0;
  std::size_t next_entry = entries_start;
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t first = Word(image, 38 + 4 * t);
    const std::size_t count = Word(image, 38 + 4 * t + 2);
    EXPECT_EQ(next_entry, first) << "table " << t;  // tables follow one another
    next_entry = first + 4 * count;
    entries += count;
    for (std::size_t e = first; e < first + 4 * count; e += 4) {
      const std::size_t code = Word(image, e + 2);
      ASSERT_GE(code, code_start);
      ASSERT_LT(code, entries_start);
      if (image[code] == kSubTableRef) {
        ASSERT_LT(image[code + 1], tables);
        ++reached[image[code + 1]];
      } else {
        EXPECT_LE(code + CodeLength(image.data() + code, entries_start - code), entries_start);
        EXPECT_EQ(kOpEnd, image[code + CodeLength(image.data() + code, entries_start - code) - 1]);
      }
    }
  }
  EXPECT_EQ(image.size() - 40, next_entry);
  EXPECT_EQ(std::vector<int>(tables, 1), reached);
  // Every key of the tables is bound, and every bound key has an entry.
  EXPECT_EQ(c.keys.nodes.size(), entries);
  for (const KeyNode& node : c.keys.nodes) EXPECT_NE(nullptr, node.binding) << node.key;
}

TEST(DefaultKeymap, TheProgramCompilesIt) {
  const std::string out = RunDirectory() + "PROGRAM.KRB";
  EXPECT_EQ(
      0, kora_test::RunChild({.program = KORA_PROGRAM, .args = {KORA_EXAMPLES "/default.krs", out}})
             .exit_code);
  EXPECT_TRUE(ReadBytes(out).has_value());
  unlink(out.c_str());
}

}  // namespace
}  // namespace kora

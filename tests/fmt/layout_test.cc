// SPDX-License-Identifier: MIT
#include "layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "layout_check.h"

namespace {

// Binary mode hands the CR LF pairs and ^Z bytes of a script on unchanged. A file that cannot be
// opened reads as an empty string.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `what` names the case in failure messages. `out` serves two checks: it is the text expected from
// `in`, and laying that text out again must give it back unchanged.
struct Case {
  const char* what;
  std::string in;
  std::string out;
};

// Each rule of the layout, and comments in every place they may stand.
const Case kCases[] = {
    {"one assignment, spaced", "a:CursorUp;", "a : CursorUp;\n"},
    {"one assignment per line", "a : CursorUp; b : CursorDown;",
     "a : CursorUp;\nb : CursorDown;\n"},
    {"the colons of a run aligned", "a : CursorUp;\nCTRL-b : CursorDown;\n",
     "a      : CursorUp;\nCTRL-b : CursorDown;\n"},
    {"a blank line ends the run", "a : CursorUp;\n\nCTRL-b : CursorDown;\n",
     "a : CursorUp;\n\nCTRL-b : CursorDown;\n"},
    {"a comment line ends the run", "a : CursorUp;\n/* c */\nCTRL-b : CursorDown;\n",
     "a : CursorUp;\n/* c */\nCTRL-b : CursorDown;\n"},
    {"a macro ends the run", "a : CursorUp;\nMACRO M CursorUp END;\nCTRL-b : CursorDown;\n",
     "a : CursorUp;\nMACRO M\n    CursorUp;\nEND;\nCTRL-b : CursorDown;\n"},
    {"keywords and modifiers in upper case", "script s; ctrl-alt-a : begin CursorUp end;",
     "SCRIPT s;\nCTRL-ALT-a : BEGIN CursorUp END;\n"},
    {"built-in commands in the compiler's spelling", "a : undo; b : CURSORUP;",
     "a : UnDo;\nb : CursorUp;\n"},
    {"a macro's uses spelled as its definition", "MACRO MyMove CursorUp END;\na : mymove;\n",
     "MACRO MyMove\n    CursorUp;\nEND;\na : MyMove;\n"},
    {"key names as krbdump prints them", "HOME : CursorUp;\nReturn : CursorDown;\nf05 : UnDo;\nEND : ReDo;\n",
     "home  : CursorUp;\nenter : CursorDown;\nF5    : UnDo;\nend   : ReDo;\n"},
    {"a sequence with its prefixes", "CTRL-k+^b:CursorUp;CTRL-k + @ c:CursorDown;",
     "CTRL-k + ^b : CursorUp;\nCTRL-k + @c : CursorDown;\n"},
    {"a letter's case is the key's", "A : CursorUp; a : CursorDown;",
     "A : CursorUp;\na : CursorDown;\n"},
    {"a block that fits stays on its line", "a : BEGIN CursorUp ; CursorDown ; END;",
     "a : BEGIN CursorUp; CursorDown END;\n"},
    {"a block that does not fit, one command per line",
     "a : BEGIN InsertText(\"a rather long text\"); InsertText(\"and another long text\"); CursorUp END;",
     "a : BEGIN\n    InsertText(\"a rather long text\");\n    InsertText(\"and another long "
     "text\");\n    CursorUp;\nEND;\n"},
    {"a nested block broken at its own depth",
     "a : BEGIN CursorUp; BEGIN InsertText(\"a rather long text, long enough\"); "
     "InsertText(\"to break the inner block\") END END;",
     "a : BEGIN\n    CursorUp;\n    BEGIN\n        InsertText(\"a rather long text, long enough\");\n"
     "        InsertText(\"to break the inner block\");\n    END;\nEND;\n"},
    {"a macro body that fits on one line", "MACRO M CursorUp;CursorDown END;",
     "MACRO M\n    CursorUp; CursorDown;\nEND;\n"},
    {"a macro body one command per line",
     "MACRO M InsertText(\"a rather long text\"); InsertText(\"and another long text\"); "
     "CursorUp; END;",
     "MACRO M\n    InsertText(\"a rather long text\");\n    InsertText(\"and another long "
     "text\");\n    CursorUp;\nEND;\n"},
    {"one blank line at most", "a : CursorUp;\n\n\n\nb : CursorDown;\n\n\n",
     "a : CursorUp;\n\nb : CursorDown;\n"},
    {"numbers, strings and escapes as written",
     "a : SetMark(0x0A); b : InsertText(\"\\x41\\101\\n\\\"\"); c : LiteralChar('\\'');",
     "a : SetMark(0x0A);\nb : InsertText(\"\\x41\\101\\n\\\"\");\nc : LiteralChar('\\'');\n"},
    {"a trailing comment stays on its line", "a : CursorUp; /* up */\nb : CursorDown;",
     "a : CursorUp; /* up */\nb : CursorDown;\n"},
    {"a comment line stays above its item", "a : CursorUp;\n  /* down */\n  b : CursorDown;",
     "a : CursorUp;\n/* down */\nb : CursorDown;\n"},
    {"comments at the start, a blank line kept", "/* head */\n\n/* more */\nSCRIPT s;\n",
     "/* head */\n\n/* more */\nSCRIPT s;\n"},
    {"a comment inside an item goes to the line's end",
     "CTRL-k /* k */ + b : /* c */ CursorUp;\n",
     "CTRL-k + b : CursorUp; /* k */ /* c */\n"},
    {"a comment line inside an item goes to the line's end",
     "a\n/* c */\n: CursorUp;\n", "a : CursorUp; /* c */\n"},
    {"comments in a macro body", "MACRO M\n  /* first */\n  CursorUp; /* up */\n  /* last */\nEND; /* m */\n",
     "MACRO M\n    /* first */\n    CursorUp; /* up */\n/* last */\nEND; /* m */\n"},
    {"comments in a broken body keep their lines",
     "MACRO M\n  /* first */\n  InsertText(\"a rather long text, long enough\"); /* one */\n"
     "  InsertText(\"and another long text\")\nEND;\n",
     "MACRO M\n    /* first */\n    InsertText(\"a rather long text, long enough\"); /* one */\n"
     "    InsertText(\"and another long text\");\nEND;\n"},
    {"a comment of many lines kept as written", "/* a\n   b */\na : CursorUp; /* c\n d */\n",
     "/* a\n   b */\na : CursorUp; /* c\n d */\n"},
    {"comments at the end", "a : CursorUp;\n\n/* end */\n", "a : CursorUp;\n\n/* end */\n"},
    {"only comments", "/* nothing */", "/* nothing */\n"},
    {"CR LF line ends kept", "a:CursorUp;\r\nCTRL-b:CursorDown;\r\n/* x\r\n y */\r\n",
     "a      : CursorUp;\r\nCTRL-b : CursorDown;\r\n/* x\r\n y */\r\n"},
    {"a final ^Z kept", "a:CursorUp;\x1a", "a : CursorUp;\n\x1a"},
    {"what follows ^Z kept as it is", "a:CursorUp;\n\x1a junk", "a : CursorUp;\n\x1a junk"},
    {"blanks only: left as they are", "  \n\n", "  \n\n"},
};

TEST(Layout, EachRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The name stands in for a file name; the script itself is passed in memory, so nothing is
    // read from disk.
    const layout::Result result = layout::LayOut(c.in, "t.krs");
    // The messages are printed on failure because they tell why the script was refused. ASSERT
    // leaves the whole test here, so the cases after a refused one do not run.
    ASSERT_EQ(result.outcome, layout::Outcome::kLaidOut) << result.messages;
    EXPECT_EQ(result.text, c.out);
    // Comparing strings instead of testing a flag makes a failure print the text that
    // CheckPromises returned.
    EXPECT_EQ(layout::CheckPromises(c.in), "");
    // The layout must be a fixed point. "a:CursorUp;" becomes "a : CursorUp;\n", and a second pass
    // over that must return the same 14 bytes, with no further spaces or line ends added.
    EXPECT_EQ(layout::LayOut(result.text, "t.krs").text, result.text);
  }
}

TEST(Layout, RefusesWhatIsNoCleanScript) {
  // `in` is a std::string because the binary case holds NUL bytes. Its length of 10 is given by
  // hand, since the constructor without a length would stop at the first NUL. Its literal is split
  // after \x7f because the E that follows is a hex digit and would be read as part of the escape.
  // The last case is one byte over the limit of 65520.
  const struct {
    const char* what;
    std::string in;
    const char* message;
  } cases[] = {
      {"a syntax error", "a : ;\nb : CursorUp;\n", "Error T.KRS 1:"},
      {"an undefined command", "a : NoSuchCommand;", "Error T.KRS 1:"},
      {"binary bytes", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "Error T.KRS"},
      {"an empty file", "", "File T.KRS is empty."},
      {"over 65520 bytes", std::string(65521, ' '), "File T.KRS larger than 64K."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const layout::Result result = layout::LayOut(c.in, "t.krs");
    EXPECT_EQ(result.outcome, layout::Outcome::kNotCompiled);
    // Only a fragment has to be found, so the wording after it is left open. The script is passed
    // as t.krs, but these messages name it in upper case.
    EXPECT_NE(result.messages.find(c.message), std::string::npos) << result.messages;
    // A refused script must not also carry the line that reports success.
    EXPECT_EQ(result.messages.find("No errors"), std::string::npos);
  }
}

// A run of assignments whose alignment alone would push the script past
// 65520 bytes: the alignment goes, the script still fits.
TEST(Layout, DropsTheAlignmentAtTheSizeLimit) {
  // 676 assignments of 86 bytes, one long key sequence in front: aligned,
  // each line would grow by 23 spaces.
  const std::string comment = "/* " + std::string(56, '-') + " */\n";
  // The key sequence is 33 characters long, those in the loop below are 10, as in "F1 + a + b".
  // That difference gives the 23 spaces of growth. The script has 46 + 676 * 86 = 58182 bytes;
  // aligned it would have 676 * 23 = 15548 more, 73730 in all.
  std::string script = "SHIFT-CTRL-ALT-pgdn + pgdn + pgdn : CursorUp;\n";
  const char letters[] = "abcdefghijklmnopqrstuvwxyz";
  // The quotient picks the second key and the remainder the third, so the 676 sequences all
  // differ: i = 0 gives "F1 + a + a", i = 27 gives "F1 + b + b". The index stays below 26 and
  // never reaches the array's closing NUL.
  for (int i = 0; i < 26 * 26; ++i) {
    script += "F1 + ";
    script += letters[i / 26];
    script += " + ";
    script += letters[i % 26];
    script += " : CursorUp; " + comment;
  }
  // The input must itself be within the limit, or it would be refused as too large before the
  // layout is tried.
  ASSERT_LE(script.size(), 65520u);
  const layout::Result result = layout::LayOut(script, "t.krs");
  ASSERT_EQ(result.outcome, layout::Outcome::kLaidOut) << result.messages;
  // The script is already written with one space before each colon, so dropping the alignment
  // gives back exactly the input.
  EXPECT_EQ(result.text, script);
  EXPECT_EQ(layout::CheckPromises(script), "");

  // 450 assignments more, written without spaces: even the layout without
  // alignment does not fit.
  std::string larger = script;
  // A letter's case belongs to the key, so both cases together give 52 different keys.
  const std::string both = std::string(letters) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Each function key takes 52 letters: i = 53 gives "F4+b:CursorUp;", and the last, i = 449,
  // falls under F11. Laying out such an assignment adds five bytes: two spaces at the plus, two at
  // the colon and a line end. The input of 64568 bytes thus becomes 66818 without any alignment.
  for (int i = 0; i < 450; ++i)
    larger += "F" + std::to_string(3 + i / 52) + "+" + both[static_cast<std::size_t>(i % 52)] + ":CursorUp;";
  // Again the input fits, so the refusal below comes from the size of the result and not from that
  // of the script.
  ASSERT_LE(larger.size(), 65520u);
  const layout::Result refused = layout::LayOut(larger, "t.krs");
  EXPECT_EQ(refused.outcome, layout::Outcome::kNoRoom) << refused.messages;
  // This message gives the name as it was passed, unlike the upper-case T.KRS in the messages for
  // scripts that do not compile.
  EXPECT_NE(refused.messages.find("t.krs: the laid-out script would be larger"), std::string::npos);
}

// The promises on every script the benchmark generators write and every
// script of the fuzz corpus.
TEST(Layout, PromisesHoldOnTheGeneratedAndFuzzScripts) {
  // Counts the scripts over all three directories, so that empty directories cannot let the test
  // pass without checking anything.
  int checked = 0;
  for (const char* dir : {KORA_GENERATED_SCRIPTS, KORA_FUZZ_SCRIPTS, KORA_LAYOUT_FUZZ_SCRIPTS}) {
    // The iterator does not go down into subdirectories, and it throws if the directory is
    // missing, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      SCOPED_TRACE(entry.path().string());
      // EXPECT lets the loop go on after a broken promise, so one run lists all the scripts that
      // fail, each with its path from the trace.
      EXPECT_EQ(layout::CheckPromises(Read(entry.path())), "");
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// The path is joined from two adjacent literals, so KORA_EXAMPLES must be defined as a string
// literal.
TEST(Layout, TheShippedExampleKeepsThePromises) {
  EXPECT_EQ(layout::CheckPromises(Read(KORA_EXAMPLES "/default.krs")), "");
}

}  // namespace

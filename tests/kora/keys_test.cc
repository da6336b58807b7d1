// SPDX-License-Identifier: MIT
#include "kora/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_fixture.h"
#include "kora/actions.h"
#include "script_fixture.h"

namespace kora {
namespace {

// The keys of a table, newest first.
std::vector<std::uint16_t> KeysOf(const Compile& c, int table) {
  std::vector<std::uint16_t> keys;
  // A table without keys has a null head and gives an empty vector. Tests that index the result
  // count back from the last key added.
  for (const KeyNode* node = c.keys.KeyTables[table]; node != nullptr; node = node->next)
    keys.push_back(node->key);
  return keys;
}

// A key as written in a script, and the code it must get in table 0.
struct KeyCase {
  const char* key;
  std::uint16_t code;
};

TEST(KeyCodes, OfKeysWithTheirModifiers) {
  // Plain characters keep their ASCII code, and Ctrl with a letter gives 1 to 26. Other
  // combinations are 14000 plus the key's number, plus 256 for Ctrl, 512 for Alt and 1024 for
  // Shift, with letters in upper case: CTRL-ALT-a is 14000 + 65 + 256 + 512 = 14833. Named keys
  // start above 14000 even without a modifier, so "star" (14106) and "*" (42) are different keys.
  const KeyCase kCases[] = {
      {"a", 97},
      {"A", 65},
      {"SHIFT-a", 65},
      {"CTRL-a", 1},
      {"CTRL-A", 1},
      {"ALT-a", 14577},
      {"CTRL-ALT-a", 14833},
      {"SHIFT-CTRL-a", 15345},
      {"ctrl-alt-shift-x", 15880},
      {"CTRL-[", 27},
      {"esc", 27},
      {"CTRL-\\", 28},
      {"CTRL-]", 29},
      {"CTRL-6", 30},
      {"CTRL-^", 30},
      {"CTRL-/", 14303},
      {"CTRL-1", 14305},
      {"5", 53},
      {"SHIFT-1", 15073},
      {"!", 33},
      {"*", 42},
      {"star", 14106},
      {"Minus", 14109},
      {"PLUS", 14107},
      {"space", 32},
      {"home", 14036},
      {"CTRL-home", 14292},
      {"SHIFT-ALT-HOME", 15572},
      {"end", 14035},
      {"pgup", 14033},
      {"pgdn", 14034},
      {"lfar", 14037},
      {"rgar", 14039},
      {"upar", 14038},
      {"dnar", 14040},
      {"ins", 14045},
      {"del", 14046},
      {"enter", 14013},
      {"return", 14013},
      {"bksp", 14008},
      {"tab", 14009},
      {"prtsc", 14042},
      {"SHIFT-tab", 15033},
      {"ALT-esc", 14539},
      {"CTRL-space", 14288},
      {"F1", 14112},
      {"F12", 14123},
      {"f05", 14116},
      {"SHIFT-F1", 15136},
      {"ALT-F1", 14624},
      {"F", 70},
  };
  for (const KeyCase& test : kCases) {
    // Several spellings share a code, such as enter and return at 14013, so one Compile for the
    // whole list would report redefinitions.
    Compile c;
    EXPECT_EQ(0, ParseText(c, std::string(test.key) + " : CursorUp;")) << test.key << Printed(c);
    EXPECT_EQ(std::vector<std::uint16_t>{test.code}, KeysOf(c, 0)) << test.key;
  }
}

TEST(KeyCodes, TokensThatNameNoKey) {
  // F12 is the last function key in the code table above, so F13 falls just outside the range and
  // F0 just below it. "10" fails although a single digit such as 5 is a key.
  for (const char* key : {"F13", "F0", "F1x", "10", "CTRL-F", "homes"}) {
    Compile c;
    const bool is_key = std::string(key) == "CTRL-F";  // the letter F with Ctrl
    EXPECT_EQ(is_key ? 0 : 1, ParseText(c, std::string(key) + " : CursorUp;")) << key;
    EXPECT_EQ(is_key ? "" : "Error T.KRS 1: Invalid key.\n", Printed(c)) << key;
  }
}

TEST(KeyTables, PrefixesShareOneSubTableNumberedInOrderOfUse) {
  Compile c;
  ASSERT_EQ(0, ParseText(c,
                         "CTRL-k + b : CursorUp;\n"
                         "CTRL-q + f : CursorDown;\n"
                         "CTRL-k + c : CursorLeft;\n"))
      << Printed(c);
  EXPECT_EQ(2, c.keys.LastTableNumber);
  // CTRL-k starts two sequences but is listed once, as 11, because its second use finds the
  // existing prefix.
  EXPECT_EQ((std::vector<std::uint16_t>{17, 11}), KeysOf(c, 0));
  // The binding of a prefix is FF followed by the number of its sub-table.
  EXPECT_EQ("FF 01", BindingCode(c, 0, 11));
  EXPECT_EQ("FF 02", BindingCode(c, 0, 17));
  EXPECT_EQ((std::vector<std::uint16_t>{99, 98}), KeysOf(c, 1));
  EXPECT_EQ((std::vector<std::uint16_t>{102}), KeysOf(c, 2));
}

TEST(KeyTables, CaretAndAtFormsShareTheirBinding) {
  Compile c;
  ASSERT_EQ(0, ParseText(c,
                         "CTRL-k + ^b : CursorUp;\n"
                         "CTRL-q + @B : CursorDown;\n"
                         "CTRL-w + ^CTRL-x : CursorLeft;\n"
                         "ALT-c : CursorRight;\n"     // the Ctrl before x does not carry over
                         "CTRL-e + ^1 : PageUp;\n"))  // not a letter: one plain key
      << Printed(c);
  // "^b" adds the Ctrl form 2, then 66 for B, then 98 for b, and the list shows them in reverse.
  // "@" leaves out the Ctrl form.
  EXPECT_EQ((std::vector<std::uint16_t>{98, 66, 2}), KeysOf(c, 1));
  // Comparing pointers proves that the forms share one binding object, not equal copies.
  EXPECT_EQ(c.keys.KeyTables[1]->binding, c.keys.KeyTables[1]->next->binding);
  EXPECT_EQ(c.keys.KeyTables[1]->binding, c.keys.KeyTables[1]->next->next->binding);
  EXPECT_EQ((std::vector<std::uint16_t>{98, 66}), KeysOf(c, 2));
  EXPECT_EQ(c.keys.KeyTables[2]->binding, c.keys.KeyTables[2]->next->binding);
  EXPECT_EQ((std::vector<std::uint16_t>{120, 88, 24}), KeysOf(c, 3));
  // CTRL-e was added last, so index 1 is ALT-c: 14000 + 67 + 512 = 14579. A Ctrl left over from
  // "^CTRL-x" would have made it 14835.
  EXPECT_EQ(14579, KeysOf(c, 0)[1]);
  EXPECT_EQ((std::vector<std::uint16_t>{49}), KeysOf(c, 4));
}

// The result is the number of errors that ParseText returns, so it matches the number of lines in
// console.
struct ErrorCase {
  const char* script;
  const char* console;  // the diagnostic lines
  int result;
};

TEST(KeyTables, ErrorsOfKeySequences) {
  const ErrorCase kCases[] = {
      {"enter : CursorUp;\nreturn : CursorDown;\n", "Error T.KRS 2: Redefinition of key.\n", 1},
      // A bound key cannot become a prefix ...
      {"CTRL-k : CursorUp;\nCTRL-k + b : CursorDown;\n", "Error T.KRS 2: Redefinition of key.\n",
       1},
      // ... nor a prefix be bound, alone or among the forms of "^".
      {"CTRL-k + b : CursorUp;\nCTRL-k : CursorDown;\n", "Error T.KRS 3: Redefinition of key.\n",
       1},
      {"CTRL-k + CTRL-b + x : CursorUp;\nCTRL-k + ^b : CursorDown;\n",
       "Error T.KRS 3: Redefinition of key.\n", 1},
      // A form already bound stops the step: the forms after it are not added.
      {"CTRL-k + B : CursorUp;\nCTRL-k + ^b : CursorDown;\n",
       "Error T.KRS 2: Redefinition of key.\n", 1},
      {"CTRL-k + ^b + c : CursorUp;\n", "Error T.KRS 1: Key forms must end the key sequence.\n", 1},
      {"CTRL-k + @b + 13 : CursorUp;\n", "Error T.KRS 1: Key forms must end the key sequence.\n",
       1},
      // Once a step has failed, the assignment reports nothing more ...
      {"a + 13 + 14 + b : CursorUp;\n", "Error T.KRS 1: Invalid key.\n", 1},
      {"CTRL-k + ^b + c + d : CursorUp;\n", "Error T.KRS 1: Key forms must end the key sequence.\n",
       1},
      // ... but its keys stay in the table, unbound.
      {"a + 13 : CursorUp;\na : CursorDown;\n",
       "Error T.KRS 1: Invalid key.\nError T.KRS 2: Redefinition of key.\n", 2},
      {"MACRO m CursorUp(1, 2) END;\na : m;\n",
       "Error T.KRS 1: Unsupported command usage\nError T.KRS 3: Nothing defined\n", 2},
  };
  for (const ErrorCase& test : kCases) {
    Compile c;
    EXPECT_EQ(test.result, ParseText(c, test.script)) << test.script;
    EXPECT_EQ(test.console, Printed(c)) << test.script;
  }
}

TEST(KeyTables, ABindingAttemptLeavesThePrefixItsSubTable) {
  Compile c;
  ParseText(c, "CTRL-k + b : CursorUp;\nCTRL-k : CursorDown;\n");
  // The refused second line must not overwrite this entry, or the keys of sub-table 1 could no
  // longer be reached.
  EXPECT_EQ("FF 01", BindingCode(c, 0, 11));
  EXPECT_EQ("04 01 " + Ascii("CursorUp") + " 00 03 02", BindingCode(c, 1, 98));

  Compile forms;
  ParseText(forms, "CTRL-k + CTRL-b + x : CursorUp;\nCTRL-k + ^b : CursorDown;\n");
  // Code 2 is CTRL-b, the first form of "^b" and already a prefix. It keeps its sub-table, and the
  // failed assignment gives B and b no binding either.
  EXPECT_EQ("FF 02", BindingCode(forms, 1, 2));
  EXPECT_EQ("none", BindingCode(forms, 1, 66));
  EXPECT_EQ("none", BindingCode(forms, 1, 98));

  Compile stopped;
  ParseText(stopped, "CTRL-k + B : CursorUp;\nCTRL-k + ^b : CursorDown;\n");
  // The first form, 2, is added before B is found to be taken. The step stops there, so 98 for b
  // is missing.
  EXPECT_EQ((std::vector<std::uint16_t>{2, 66}), KeysOf(stopped, 1));
}

TEST(KeyTables, ModifiersOfAFailedStepDoNotCarryOver) {
  Compile c;
  EXPECT_EQ(1, ParseText(c, "a + 13 + CTRL-b : CursorUp;\nALT-c : CursorDown;\n"));
  // Index 0 is the newest key. The Ctrl was read after the invalid step 13, in an assignment that
  // had already failed; had it stayed pending, the code would be 14835 instead of 14000 + 67 +
  // 512.
  EXPECT_EQ(14579, KeysOf(c, 0)[0]);  // ALT-c alone, no Ctrl
}

TEST(KeyTables, The100thSubTableIsOneTooMany) {
  std::string script = "a";
  for (int i = 0; i < 99; ++i) script += " + a";  // 99 prefixes: sub-tables 1 to 99
  Compile fits;
  EXPECT_EQ(0, ParseText(fits, script + " : CursorUp;")) << Printed(fits);
  EXPECT_EQ(99, fits.keys.LastTableNumber);

  // One more key turns the hundredth "a" into a prefix that needs sub-table 100. The step is
  // refused without advancing the counter, so the last number stays 99.
  Compile full;
  EXPECT_EQ(1, ParseText(full, script + " + a : CursorUp;"));
  EXPECT_EQ("Error T.KRS 1: Too many key tables.\n", Printed(full));
  EXPECT_EQ(99, full.keys.LastTableNumber);
}

// Calls the parser's actions directly, without a parse. The token "b" names a valid key, so what
// holds the steps back is that no earlier key of a sequence is there to follow.
TEST(KeyTables, StepsWithoutAKeyToFollowDoNothing) {
  Compile c;
  InitNameTable(c.names);
  LoadScript(c, "b");
  c.parser.ShiftedToken = Span{0, 1};
  // Pretends that commands were collected, to show that ending an assignment empties the list even
  // when there is no key to bind them to.
  c.code.CommandList.used = 3;
  EXPECT_EQ(nullptr, AddSequenceKey(c));
  EXPECT_EQ(nullptr, AddSequenceKeyAllForms(c));
  EXPECT_EQ(nullptr, EndKeyAssignment(c));
  EXPECT_EQ(0, c.code.CommandList.used);
  // No table may have gained a key, neither the main one nor a sub-table.
  for (KeyNode* head : c.keys.KeyTables) EXPECT_EQ(nullptr, head);
}

}  // namespace
}  // namespace kora

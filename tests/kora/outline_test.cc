// SPDX-License-Identifier: MIT
// The outline a compile records: what the parse read after the repair.
#include "kora/outline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kora/compile.h"
#include "script_fixture.h"

namespace kora {
namespace {

// Compiles small scripts with an Outline attached and checks what was recorded: repairs, macros,
// uses, key assignments, tokens and comments. OutlineOf runs the parse and hands back the outline,
// and Describe turns it into text, one line per part, that a test compares with an expected
// string. Spans are positions in the script with the end left out, so the script passed to
// Describe or Text must be the one that was parsed. The last test compiles with and without an
// outline and expects the same output.
std::string Text(std::string_view script, Span span) {
  return std::string(script.substr(span.start, span.end - span.start));
}

// Has no default case, so a compiler that warns about unhandled enum values will point here when a
// target is added.
const char* TargetName(UseTarget target) {
  switch (target) {
    case UseTarget::kUndefined:
      return "undefined";
    case UseTarget::kEditorCommand:
      return "editor";
    case UseTarget::kEnvironmentCommand:
      return "environment";
    case UseTarget::kMacro:
      return "macro";
  }
  return "?";
}

// One line per part: the repairs, the macros, the uses and the
// assignments, each with the text of its spans.
std::string Describe(std::string_view script, const Outline& o) {
  // Parts are grouped by kind, not by their place in the script: a use inside a macro is printed
  // after all the macro lines.
  std::string out;
  for (const OutlineRepair& r : o.repairs) {
    out += r.edit == RepairEdit::kInserted   ? "insert "
           : r.edit == RepairEdit::kReplaced ? "replace "
           : r.edit == RepairEdit::kDeleted  ? "delete "
                                             : "give up ";
    // Only an insertion or a replacement names a terminal. For an insertion the token printed
    // after it is the one it goes in front of, as in "insert ; at 'd'".
    if (r.edit == RepairEdit::kInserted || r.edit == RepairEdit::kReplaced)
      out += std::string(kTerminalNames[r.terminal]) + " at ";
    out += "'" + Text(script, r.token) + "'\n";
  }
  for (const OutlineMacro& m : o.macros) {
    out += "macro " + Text(script, m.name) + " {" + Text(script, m.body) + "}" +
           (m.in_effect ? "" : " refused") + "\n";
  }
  for (const OutlineUse& u : o.uses) {
    out += "use " + Text(script, u.name) + " " + TargetName(u.target);
    // The index counts macros from 0 and is printed only for a use that resolved to one.
    if (u.target == UseTarget::kMacro) out += " " + std::to_string(u.index);
    out += "\n";
  }
  for (const OutlineAssignment& a : o.assignments) {
    out += "keys " + Text(script, a.keys) + " [";
    for (std::uint32_t s = 0; s < a.step_count; ++s) {
      // The steps of all assignments lie in one shared list; an assignment owns step_count of them
      // from first_step on.
      const OutlineKeyStep& step = o.steps[a.first_step + s];
      out += s ? " " : "";
      out += Text(script, step.span) + "=";
      // A step can stand for several key codes, as "^b" does with 2, 66 and 98; only the first
      // code_count entries are read.
      for (std::uint8_t i = 0; i < step.code_count; ++i)
        out += (i ? "," : "") + std::to_string(step.codes[i]);
    }
    out += "] : " + Text(script, a.commands) + " table " + std::to_string(a.table) +
           (a.in_effect ? "" : " refused") + "\n";
  }
  return out;
}

// The Compile is gone when this returns, while the outline lives on with the caller.
std::unique_ptr<Outline> OutlineOf(std::string_view script) {
  auto outline = std::make_unique<Outline>();
  auto c = std::make_unique<Compile>();
  // Attached before ParseText, which records while it parses. The Compile only borrows the
  // pointer.
  c->outline = outline.get();
  ParseText(*c, script);
  return outline;
}

struct OutlineCase {
  const char* script;
  std::string outline;
};

TEST(Outline, RecordsWhatTheParseReadAfterTheRepair) {
  // In these cases a key sequence of one step goes to table 0 and one of two steps to table 1.
  // Where a key or a macro is defined twice, the first definition stays in effect and the later
  // one is marked refused; macro names clash in any case, as M and m do.
  const OutlineCase cases[] = {
      {"a : CursorUp;", "use CursorUp editor\nkeys a [a=97] : CursorUp table 0\n"},
      // the script: the ";" after CursorUp is inserted before "d"
      {"MACRO Twice CursorUp; CursorUp END;\nc : CursorUp\nd : Twice;",
       "insert ; at 'd'\nmacro Twice {CursorUp; CursorUp}\nuse CursorUp editor\n"
       "use CursorUp editor\nuse CursorUp editor\nuse Twice macro 0\n"
       "keys c [c=99] : CursorUp table 0\nkeys d [d=100] : Twice table 0\n"},
      {"CTRL-ALT-x + y : BEGIN Undo; Redo END;",
       "use Undo editor\nuse Redo editor\n"
       "keys CTRL-ALT-x + y [CTRL-ALT-x=" +
           std::to_string(KeyCodeOfText("x", kCtrlModifier | kAltModifier)) +
           " y=121] : BEGIN Undo; Redo END table 1\n"},
      {"a + ^b : Undo;", "use Undo editor\nkeys a + ^b [a=97 ^b=2,66,98] : Undo table 1\n"},
      // a stray ")" is skipped; an unknown name stays undefined
      {"a : Undo);\nb : Nothing;",
       "delete ')'\nuse Undo editor\nuse Nothing undefined\n"
       "keys a [a=97] : Undo table 0\nkeys b [b=98] : Nothing table 0\n"},
      // a redefined key and a redefined macro are recorded, not in effect
      {"MACRO M Undo END; MACRO m Redo END; a : Undo; a : M;",
       "macro M {Undo}\nmacro m {Redo} refused\nuse Undo editor\nuse Redo editor\n"
       "use Undo editor\nuse M macro 0\n"
       "keys a [a=97] : Undo table 0\nkeys a [a=97] : M table 0 refused\n"},
  };
  for (const OutlineCase& test : cases) {
    // The script is the message, so a failure names the case it came from.
    EXPECT_EQ(test.outline, Describe(test.script, *OutlineOf(test.script))) << test.script;
  }
}

TEST(Outline, RecordsTokensAndComments) {
  const std::string script = "/* one */ a : Undo; /* two */\nb : 'x' /* open";
  const auto outline = OutlineOf(script);
  std::string comments;
  // The bar after each comment keeps neighbours apart. A comment that is never closed is recorded
  // too, up to the end of the text.
  for (const Span& comment : outline->comments) comments += Text(script, comment) + "|";
  EXPECT_EQ("/* one */|/* two */|/* open|", comments);
  std::string tokens;
  for (const OutlineToken& token : outline->tokens) {
    // A token the repair inserted is shown as "+" and its terminal's name, not by its span. The
    // expected string has none, so an insertion left among the tokens would show.
    tokens += token.origin == TokenOrigin::kInserted ? std::string("+") +
                                                           kTerminalNames[token.terminal]
                                                     : Text(script, token.span);
    tokens += " ";
  }
  // The repair gives up at the end of the text: what was shifted stays.
  EXPECT_EQ("a : Undo ; b : ", tokens);
  // Stops the test here if there are no repairs, since back() on an empty list is undefined.
  ASSERT_FALSE(outline->repairs.empty());
  EXPECT_EQ(RepairEdit::kGaveUp, outline->repairs.back().edit);
}

// Recording changes nothing the compile prints or writes.
TEST(Outline, LeavesTheCompileAsItIs) {
  // These bring in an inserted ";", a deleted ")" with a text that breaks off after MACRO, and a
  // clean parse with a script name and a two-key sequence.
  const char* scripts[] = {
      "MACRO Twice CursorUp; CursorUp END;\nc : CursorUp\nd : Twice;",
      "a : Undo);\nb : Nothing; MACRO",
      "SCRIPT x; a + b : InsertText(\"q\"); a : Undo;",
  };
  for (const char* script : scripts) {
    auto plain = std::make_unique<Compile>();
    ParseText(*plain, script);
    // Declared before the Compile that points to it, so it is destroyed after it.
    Outline outline;
    auto recorded = std::make_unique<Compile>();
    recorded->outline = &outline;
    ParseText(*recorded, script);
    EXPECT_EQ(Printed(*plain), Printed(*recorded)) << script;
    // The console text alone would miss a change in the output, so the image built is compared as
    // well.
    EXPECT_EQ(plain->driver.image, recorded->driver.image) << script;
  }
}

}  // namespace
}  // namespace kora

// SPDX-License-Identifier: MIT
#include "kora/codegen.h"

#include <gtest/gtest.h>

#include <string>

#include "backend_fixture.h"
#include "kora/actions.h"
#include "script_fixture.h"

namespace kora {
namespace {

// Byte 04 is the small number 0, here the parameter count; 01 opens the name, 00 ends it, and 03
// ends the call. The name has the spelling of the command table, however the script writes it.
const std::string kCursorUp = "04 01 " + Ascii("CursorUp") + " 00 03";  // call without parameter
const std::string kCursorDown = "04 01 " + Ascii("CursorDown") + " 00 03";
// The count is now 05, the small number 1, and a second 03 closes the call. The parameter's own
// item comes before these bytes, so the cases put it in front.
const std::string kInsertText =
    "05 01 " + Ascii("InsertText") + " 00 03 03";  // call after its parameter
const std::string kSetMark = "05 01 " + Ascii("SetMark") + " 00 03 03";

// The code is hex text in the form BindingCode returns, with the end byte 02 included.
struct CodeCase {
  const char* script;  // binds the key a
  std::string code;    // the binding's code sequence
};

// Numbers 0 to 9 take one byte, 04 plus the value, so 9 gives 0D. From 10 on the item is 0E and
// four bytes, low byte first: 300 is 0x012C and gives 2C 01 00 00. The value is cut to 16 bits
// before the form is chosen, which is why 65536 becomes the single byte 04. A string is 0F, its
// characters and a zero byte.
TEST(ByteCode, OfCallsParametersAndMacros) {
  const CodeCase kCases[] = {
      {"a : cursorup;", kCursorUp + " 02"},
      {"a : CURSORUP;", kCursorUp + " 02"},
      {"a : InsertText(\"ab\");", "0F 61 62 00 " + kInsertText + " 02"},
      {"a : SetMark(5);", "09 " + kSetMark + " 02"},
      {"a : SetMark(0);", "04 " + kSetMark + " 02"},
      {"a : SetMark(9);", "0D " + kSetMark + " 02"},
      {"a : SetMark(10);", "0E 0A 00 00 00 " + kSetMark + " 02"},
      {"a : SetMark(300);", "0E 2C 01 00 00 " + kSetMark + " 02"},
      {"a : SetMark(65535);", "0E FF FF 00 00 " + kSetMark + " 02"},
      {"a : SetMark(65536);", "04 " + kSetMark + " 02"},  // low 16 bits
      {"a : SetMark(010);", "0E 0A 00 00 00 " + kSetMark + " 02"},
      {"a : SetMark(0x1F);", "0E 1F 00 00 00 " + kSetMark + " 02"},
      {"a : SetMark(0x12345);", "0E 45 23 00 00 " + kSetMark + " 02"},
      {"a : SetMark(0x);", "04 " + kSetMark + " 02"},
      {"a : SetMark('a');", "0E 61 00 00 00 " + kSetMark + " 02"},  // one character: its code
      {"a : SetMark('\\0');", "04 " + kSetMark + " 02"},
      {"a : InsertText('ab');", "0F 61 62 00 " + kInsertText + " 02"},
      {"a : InsertText(\"a\");", "0F 61 00 " + kInsertText + " 02"},
      {"a : InsertText('');", "0F 00 " + kInsertText + " 02"},
      {"a : BEGIN CursorUp; CursorDown END;", kCursorUp + " " + kCursorDown + " 02"},
      {"a : BEGIN CursorUp; CursorDown; END;", kCursorUp + " " + kCursorDown + " 02"},
      {"a : BEGIN CursorUp; BEGIN CursorDown END END;", kCursorUp + " " + kCursorDown + " 02"},
      // A macro is copied in place at each use, without its end byte.
      {"MACRO m CursorUp; CursorUp END;\na : BEGIN m; CursorDown END;",
       kCursorUp + " " + kCursorUp + " " + kCursorDown + " 02"},
      {"MACRO m1 CursorUp END; MACRO m2 m1; CursorDown; m1 END;\na : BEGIN m2; m1 END;",
       kCursorUp + " " + kCursorDown + " " + kCursorUp + " " + kCursorUp + " 02"},
      // Names alike in their letters' sums and in a former 32-bit hash.
      {"MACRO qzqrtcc CursorUp END; MACRO qvkylxb CursorDown END;\n"
       "a : BEGIN qvkylxb; qzqrtcc END;",
       kCursorDown + " " + kCursorUp + " 02"},
      {"MACRO ab CursorUp END; MACRO ba CursorDown END;\na : BEGIN ba; ab END;",
       kCursorDown + " " + kCursorUp + " 02"},
  };
  for (const CodeCase& test : kCases) {
    // A new Compile for each case keeps the macros and bindings of one script out of the next;
    // several cases define the same names.
    Compile c;
    EXPECT_EQ(0, ParseText(c, test.script)) << test.script << "\n" << Printed(c);
    EXPECT_EQ(test.code, BindingCode(c, 0, 'a')) << test.script;
  }
}

// The end byte belongs to the stored macro and is dropped only when a use copies the body, so a
// lookup of the macro must still find it.
TEST(ByteCode, MacroIsStoredWithItsEndByteAndUnusedOnesStayOutOfKeys) {
  Compile c;
  ASSERT_EQ(0, ParseText(c, "MACRO twice CursorUp; CursorUp END;")) << Printed(c);
  const Symbol& macro = *LookupSymbol(c.names, OutOfMemoryStop(c), "TWICE");
  // The value is an offset into the code store only for a symbol of this kind, so the test stops
  // here if the kind differs.
  ASSERT_EQ(SymbolKind::Code, macro.kind);
  const std::uint8_t* code = c.names.CodeStore.block.data() + macro.value;
  EXPECT_EQ(kCursorUp + " " + kCursorUp + " 02",
            Hex(code, CodeLength(code, c.names.CodeStore.used)));
  // The script binds no key, so defining a macro must not create a node in a key table.
  for (KeyNode* head : c.keys.KeyTables) EXPECT_EQ(nullptr, head);
}

TEST(ByteCode, LengthsOfItemsAndSequences) {
  // A 02 inside a name, a string or a number does not end the sequence.
  const std::uint8_t code[] = {0x0E, 0x02, 0x00, 0x00, 0x00,  // number 2
                               0x0F, 0x41, 0x00,              // string "A"
                               0x05, 0x01, 0x41, 0x00,        // one parameter, name "A"
                               0x03, 0x03, 0x02, 0x09};
  // The opcode and four value bytes make 5, although the second byte is 02.
  EXPECT_EQ(5u, CodeItemLength(code, sizeof code));
  EXPECT_EQ(3u, CodeItemLength(code + 5, sizeof code - 5));
  // A parameter count is a small number and so an item of one byte, separate from the name item
  // after it.
  EXPECT_EQ(1u, CodeItemLength(code + 8, sizeof code - 8));
  EXPECT_EQ(3u, CodeItemLength(code + 9, sizeof code - 9));
  // The items add up to 5 + 3 + 1 + 3 and three single bytes, 15 in all. The 09 behind the end
  // byte is not counted.
  EXPECT_EQ(15, CodeLength(code, sizeof code));
  // The string takes 3 of the 4 bytes and the parameter count the last one.
  EXPECT_EQ(4, CodeLength(code + 5, 4));  // no end byte: the length stops at the bound
}

// One literal and what its action leaves behind. Strings are recorded with a closing zero byte,
// numbers as two bytes with the low one first. The character 'a' gives 61 00, which reads the same
// either way, so only the kind tells them apart.
struct ParamCase {
  const char* token;
  std::string recorded;  // ParamBuffer
  ParamKinds kind;
  const char* message;  // returned by the action, or null
};

const char kOutOfRange[] = "Numeric constant in string literal out of range";
const char kNull[] = "Null character in string literal";
// The action returns the format with its placeholder unfilled; the token's text appears only in
// the printed message, as the error cases further down show.
const char kInvalidNumber[] = "Invalid number '%s'.";

// Runs one action without the parser, after setting up the state it works on: the name table, the
// script text and the span of the shifted token.
void ExpectRecorded(SemanticAction action, const ParamCase& test) {
  Compile c;
  InitNameTable(c.names);
  LoadScript(c, test.token);
  // The span is set by hand to cover the whole text, so the lexer has no say in where the token
  // ends. That lets unterminated literals reach the action unchanged.
  c.parser.ShiftedToken = Span{0, static_cast<std::uint32_t>(std::string_view(test.token).size())};
  const char* message = action(c);
  EXPECT_EQ(test.recorded, Hex(c.code.ParamBuffer.block.data(), c.code.ParamBuffer.used))
      << test.token;
  EXPECT_EQ(test.kind, c.code.ParamKind) << test.token;
  // A null message is compared as an empty string, so a case without a message also fails if the
  // action returns one.
  EXPECT_EQ(std::string(test.message ? test.message : ""), message ? message : "") << test.token;
}

// An octal escape stops after three digits: \1234 is 0x53 followed by the character 4. An unknown
// escape stands for the character itself, and \n and \r both give 0D. Values over 255 are reported
// but still recorded by their low 8 bits, so \777 leaves FF. With \400 those bits are zero, which
// also cuts the text, yet only the range message is returned.
TEST(StringParam, DecodesEscapes) {
  const ParamCase kCases[] = {
      {"\"ab\"", "61 62 00", ParamString, nullptr},
      {"'a'", "61 00", ParamNumber, nullptr},
      {"'ab'", "61 62 00", ParamString, nullptr},
      {"''", "00", ParamString, nullptr},
      {"'\\0'", "00 00", ParamNumber, nullptr},  // one character may be zero
      {"\"\\101A\\x41\"", "41 41 41 00", ParamString, nullptr},
      {"\"\\x0041\\x41g\"", "41 41 67 00", ParamString, nullptr},
      {"\"\\1234\\12\"", "53 34 0A 00", ParamString, nullptr},  // at most three octal digits
      {"\"\\n\\r\"", "0D 0D 00", ParamString, nullptr},
      {"\"\\a\\b\\f\\t\\v\"", "07 08 0C 09 0B 00", ParamString, nullptr},
      {"\"\\q\\8\\N\\\\\\\"\\'\"", "71 38 4E 5C 22 27 00", ParamString, nullptr},
      {"\"\\400\"", "00", ParamString, kOutOfRange},  // low 8 bits 0: out of range wins
      {"\"a\\x100\"", "61 00", ParamString, kOutOfRange},
      {"\"\\x1000000000041\"", "41 00", ParamString, kOutOfRange},
      {"\"\\777\"", "FF 00", ParamString, kOutOfRange},
      {"\"a\\0b\"", "61 00", ParamString, kNull},  // cut at the zero byte
      {"\"\\x\"", "00", ParamString, kNull},
      // Unterminated literals (reported by the lexer): all after the quote.
      {"\"ab", "61 62 00", ParamString, nullptr},
      {"\"a\\\"", "61 22 00", ParamString, nullptr},
      {"'a\\", "61 5C 00", ParamString, nullptr},
      {"\"", "00", ParamString, nullptr},
  };
  for (const ParamCase& test : kCases) ExpectRecorded(StringParam, test);
}

// Values keep their low 16 bits without a message: 70000 - 65536 is 4464, or 0x1170, recorded as
// 70 11. A fraction or an exponent is reported and recorded as zero, so the call still has a
// parameter. A bare 0x is zero too, but is accepted.
TEST(NumberParam, DecimalAndHexadecimalToSixteenBits) {
  const ParamCase kCases[] = {
      {"5", "05 00", ParamNumber, nullptr},          {"007", "07 00", ParamNumber, nullptr},
      {"65535", "FF FF", ParamNumber, nullptr},      {"65536", "00 00", ParamNumber, nullptr},
      {"70000", "70 11", ParamNumber, nullptr},      {"0x1F", "1F 00", ParamNumber, nullptr},
      {"010", "0A 00", ParamNumber, nullptr},  // a leading zero is no octal
      {"0xfFfF", "FF FF", ParamNumber, nullptr},     {"0x12345", "45 23", ParamNumber, nullptr},
      {"0x", "00 00", ParamNumber, nullptr},         {"2.5", "00 00", ParamNumber, kInvalidNumber},
      {"1.", "00 00", ParamNumber, kInvalidNumber},  {".5", "00 00", ParamNumber, kInvalidNumber},
      {"1e5", "00 00", ParamNumber, kInvalidNumber}, {"3E+2", "00 00", ParamNumber, kInvalidNumber},
  };
  for (const ParamCase& test : kCases) ExpectRecorded(NumberParam, test);
}

// The expected result of ParseText equals the number of messages on the console in these cases.
struct ErrorCase {
  const char* script;
  const char* console;
  int result;
};

TEST(ByteCode, ErrorsOfCommandsAndMacros) {
  const ErrorCase kCases[] = {
      {"a : m;\nMACRO m CursorUp END;\n", "Error T.KRS 1: Undefined symbol 'M'.\n", 1},
      {"MACRO m m END;\n", "Error T.KRS 1: Undefined symbol 'M'.\n", 1},  // no macro uses itself
      {"MACRO CursorUp CursorDown END;\n", "Error T.KRS 2: Redefinition of macro 'CURSORUP'.\n", 1},
      {"MACRO m CursorUp END;\nMACRO M CursorDown END;\n",
       "Error T.KRS 3: Redefinition of macro 'M'.\n", 1},
      {"a : InsertText(\"\\400\");\n",
       "Error T.KRS 1: Numeric constant in string literal out of range\n", 1},
      {"a : InsertText(\"a\\0b\");\n", "Error T.KRS 1: Null character in string literal\n", 1},
      {"a : SetMark(2.5);\n", "Error T.KRS 1: Invalid number '2.5'.\n", 1},
      {"a : SetMark(1e5);\n", "Error T.KRS 1: Invalid number '1e5'.\n", 1},
      // Several parameters, or one for a macro, are not supported; the
      // assignment then has no code at all.
      {"a : InsertText(\"a\", \"b\");\n",
       "Error T.KRS 1: Unsupported command usage\nError T.KRS 2: Nothing defined\n", 2},
      {"a : nosuch(1, 2);\n",
       "Error T.KRS 1: Unsupported command usage\nError T.KRS 2: Nothing defined\n", 2},
      {"MACRO m CursorUp END;\na : m(1);\n",
       "Error T.KRS 2: Unsupported command usage\nError T.KRS 3: Nothing defined\n", 2},
      {"a : nosuch(1);\n", "Error T.KRS 1: Undefined symbol 'NOSUCH'.\n", 1},
      // A name is its whole text: no command's or macro's beginning or end.
      {"a : CursorU;\n", "Error T.KRS 1: Undefined symbol 'CURSORU'.\n", 1},
      {"a : ursorUp;\n", "Error T.KRS 1: Undefined symbol 'URSORUP'.\n", 1},
      {"a : CursorUpp;\n", "Error T.KRS 1: Undefined symbol 'CURSORUPP'.\n", 1},
      {"MACRO abc CursorUp END;\na : ab;\n", "Error T.KRS 2: Undefined symbol 'AB'.\n", 1},
      {"MACRO ab CursorUp END;\na : abc;\n", "Error T.KRS 2: Undefined symbol 'ABC'.\n", 1},
      {"a : BEGIN x; y END;\n",
       "Error T.KRS 1: Undefined symbol 'X'.\nError T.KRS 1: Undefined symbol 'Y'.\n", 2},
  };
  for (const ErrorCase& test : kCases) {
    Compile c;
    EXPECT_EQ(test.result, ParseText(c, test.script)) << test.script;
    EXPECT_EQ(test.console, Printed(c)) << test.script;
  }
}

TEST(ByteCode, MessagesAreCutTo79Characters) {
  Compile c;
  EXPECT_EQ(1, ParseText(c, "a : " + std::string(100, 'q') + ";"));
  const std::string message = "Undefined symbol '" + std::string(100, 'Q');
  // The opening words and the quote take 18 characters, so 61 of the 100 letters remain and the
  // closing quote is lost. The limit covers the message alone, not the file name and line number
  // before it.
  EXPECT_EQ("Error T.KRS 1: " + message.substr(0, 79) + "\n", Printed(c));
}

TEST(ByteCode, CallWithoutARecordedParameterIsUnsupported) {
  // Only a repaired syntax error gets here: the parentheses held nothing.
  Compile c;
  InitNameTable(c.names);
  // The action expects the command's name on the name stack, where the parser would have put it;
  // no parameter action runs before it.
  PushName(c.names, OutOfMemoryStop(c), "SetMark");
  EXPECT_STREQ("Unsupported command usage", EmitCommandWithParam(c));
  EXPECT_EQ(0, c.code.CommandList.used);
  // The name must be popped even when the call is rejected, or a later action would take it for
  // its own.
  EXPECT_EQ(0, c.names.NameStack.used);
}

// The scripts here fail on purpose, so the results of ParseText are ignored and only the code left
// behind is checked.
TEST(ByteCode, ErrorsLeaveTheCodeAsRecorded) {
  Compile undefined;
  ParseText(undefined, "a : BEGIN nosuch; CursorUp END;");
  // An empty sequence, just an end byte, comes first in the store. The binding's own code follows
  // with nothing in it for the undefined name, and the call after that name is kept whole.
  EXPECT_EQ("02 " + kCursorUp + " 02",
            Hex(undefined.names.CodeStore.block.data(), undefined.names.CodeStore.used));
  Compile fraction;
  ParseText(fraction, "a : SetMark(2.5);");
  // The rejected number was recorded as zero, hence the parameter 04.
  EXPECT_EQ("04 " + kSetMark + " 02", BindingCode(fraction, 0, 'a'));
  Compile null;
  ParseText(null, "a : InsertText(\"a\\0b\");");
  EXPECT_EQ("0F 61 00 " + kInsertText + " 02", BindingCode(null, 0, 'a'));
  Compile after;  // a rejected call leaves nothing for the next one
  ParseText(after, "a : BEGIN InsertText(1, 2); SetMark(3) END;");
  // Only 07, the small number 3, comes before the call; neither of the rejected parameters 1 and 2
  // has slipped in.
  EXPECT_EQ("07 " + kSetMark + " 02", BindingCode(after, 0, 'a'));
}

TEST(ByteCode, MacrosThatOutgrowTheBuffersStopTheCompile) {
  // Each macro uses the one before twice, doubling the code; m12's 53248
  // bytes no longer fit into the code store beside the smaller ones.
  std::string script = "MACRO m0 CursorUp END;\n";
  // The loop goes on past the macro that fails, so the script would still run out of room if the
  // store were somewhat larger.
  for (int i = 1; i <= 16; ++i) {
    const std::string before = "m" + std::to_string(i - 1);
    script += "MACRO m" + std::to_string(i) + " " + before + "; " + before + " END;\n";
  }
  script += "a : m16;\n";
  // The whole compiler is run here, not just the parser, because the exit code and the output file
  // are part of what is checked.
  const RunResult run = RunScript(script);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("Error T.KRS 14: Out of memory!\n", Untimed(run.console));  // no summary line
  EXPECT_FALSE(run.output.has_value());  // a stopped compile leaves no file
}

}  // namespace
}  // namespace kora

// SPDX-License-Identifier: MIT
#include "kora/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/ascii.h"
#include "kora/actions.h"
#include "kora/compile.h"
#include "kora/diagnostics.h"

namespace kora {
namespace {

// Checks the name side of a compile: the command table, the pool that stores names, the symbols
// hashed over it, the name stack and the growing buffers beneath. Most tests first call
// InitNameTable, which fills the pool and the symbols from kCommandTable, and then work through
// offsets into the pool. Names compare without regard to case throughout, and offset 0 stands for
// the empty name. Sizes and offsets are pinned to exact numbers, so a change to the vocabulary or
// the growth rule shows up here.
TEST(CommandTable, EveryRowResolvesToItsRowAndKindInAnyCase) {
  Compile c;
  InitNameTable(c.names);
  for (std::size_t row = 0; row < kCommandTable.size(); ++row) {
    std::string name = kCommandTable[row].name;
    for (char& ch : name) ch = common::AsciiUpper(ch);
    const Symbol& symbol = *LookupSymbol(c.names, OutOfMemoryStop(c), name);
    EXPECT_EQ(row, symbol.value) << name;
    EXPECT_EQ(
        row < kEditorCommandCount ? SymbolKind::EditorCommand : SymbolKind::EnvironmentCommand,
        symbol.kind)
        << name;
  }
  // Straight after set-up no symbol may be of the Code kind, because the vocabulary holds only the
  // two kinds of command.
  for (const Symbol& symbol : c.names.symbols) EXPECT_NE(SymbolKind::Code, symbol.kind);
  EXPECT_EQ(kCommandCount, c.names.symbols.size());  // looking them up again made none
}

TEST(CommandTable, KeepsTheExactSpellingsOfRowsThatLookAlike) {
  EXPECT_STREQ("BackspaceDelete", kCommandTable[0].name);
  EXPECT_STREQ("CursorUp", kCommandTable[42].name);
  EXPECT_STREQ("WordRight", kCommandTable[kEditorCommandCount - 1].name);
  EXPECT_STREQ("AddWatch", kCommandTable[kEditorCommandCount].name);
  // This row spells "To" with a capital T and the next one "to". Both spellings are meant to stay
  // as they are.
  EXPECT_STREQ("GoToLine", kCommandTable[133].name);
  EXPECT_STREQ("GotoWindow1", kCommandTable[134].name);
  EXPECT_STREQ("ZoomWindow", kCommandTable[kCommandCount - 1].name);
  // Lookup ignores case, so two rows that differ only in case would share one symbol and one of
  // them could not be reached.
  for (std::size_t a = 0; a < kCommandTable.size(); ++a) {
    for (std::size_t b = a + 1; b < kCommandTable.size(); ++b) {
      EXPECT_FALSE(common::SameIgnoringCase(kCommandTable[a].name, kCommandTable[b].name))
          << a << " " << b;
    }
  }
}

TEST(NamePool, VocabularyTakes2822BytesAfterOneGrowth) {
  Compile c;
  InitNameTable(c.names);
  // Agrees with the joined list hashed further down: its 2820 characters have a blank between
  // names where the pool has a zero byte after each, which is one more, and the empty name at
  // offset 0 adds another.
  EXPECT_EQ(2822, c.names.NamePool.used);
  // The first growth goes to 1024 + the size then needed; every later one
  // adds the needed size to the capacity again.
  EXPECT_GT(c.names.NamePool.capacity, 2822);
  EXPECT_EQ(0, c.names.NamePool.block[0]);  // offset 0 is the empty name
  // The vocabulary already holds this name, so the result is the offset of the stored copy, with
  // its inner capitals kept and only its first letter lowered.
  const std::uint16_t offset = InternName(c.names, OutOfMemoryStop(c), "CURSORUP");
  EXPECT_STREQ("cursorUp", reinterpret_cast<const char*>(c.names.NamePool.block.data()) + offset);
}

TEST(NamePool, StoresOnceWithTheFirstLetterLowered) {
  Compile c;
  InitNameTable(c.names);
  const std::uint16_t used = c.names.NamePool.used;
  const std::uint16_t mine = InternName(c.names, OutOfMemoryStop(c), "MyMacro");
  // A new name goes to the end of the pool, so its offset is the number of bytes used before.
  EXPECT_EQ(used, mine);
  EXPECT_EQ("myMacro", PoolName(c.names, mine));
  EXPECT_EQ(mine, InternName(c.names, OutOfMemoryStop(c), "MYMACRO"));
  // A name may be found as the tail of a stored one, where the tail begins
  // with the name's first letter in lower case; the first such position
  // wins and nothing is stored.
  EXPECT_EQ(InternName(c.names, OutOfMemoryStop(c), "PlaybackKeyMacro") + 10,
            InternName(c.names, OutOfMemoryStop(c), "YMACRO"));  // not in myMacro
  // Seven letters and the zero byte were added for "myMacro"; the calls since then found what they
  // looked for and stored nothing.
  EXPECT_EQ(used + 8, c.names.NamePool.used);
  EXPECT_EQ(used + 8,
            InternName(c.names, OutOfMemoryStop(c), "Macro"));  // "M" in "myMacro" is no match
  // Stored as "qzxw", whose tail from the second character is "zxw", so the next lookup lands one
  // byte further on.
  const std::uint16_t odd = InternName(c.names, OutOfMemoryStop(c), "Qzxw");
  EXPECT_EQ(odd + 1, InternName(c.names, OutOfMemoryStop(c), "ZXW"));
  EXPECT_EQ("_under", PoolName(c.names, InternName(c.names, OutOfMemoryStop(c), "_under")));
  EXPECT_EQ(InternName(c.names, OutOfMemoryStop(c), "_under"),
            InternName(c.names, OutOfMemoryStop(c), "_UNDER"));
  EXPECT_EQ(0, InternName(c.names, OutOfMemoryStop(c), ""));
}

TEST(SymbolTable, NewNameIsUndefinedAndFoundAgainInAnyCase) {
  Compile c;
  InitNameTable(c.names);
  Symbol* symbol = LookupSymbol(c.names, OutOfMemoryStop(c), "myMacro");
  EXPECT_EQ(SymbolKind::Undefined, symbol->kind);
  EXPECT_EQ(symbol, LookupSymbol(c.names, OutOfMemoryStop(c), "MYMACRO"));
  // The chain is picked by the hash of the name in any case.
  EXPECT_EQ(symbol, c.names.SymbolTable[NameHash("mymacro")]);  // new symbols head their chain
  EXPECT_EQ(NameHash("CursorUp"), NameHash("cURSORuP"));
  // The lowered letters add up to 101 + 110 + 100 = 311, and taking off 256 leaves 55.
  EXPECT_EQ(("END"[0] | 0x20) + ("END"[1] | 0x20) + ("END"[2] | 0x20) - 256, NameHash("END"));
  // A binding starts with the empty name and no link to another symbol.
  const Symbol* binding = NewBinding(c.names);
  EXPECT_EQ(0, binding->name);
  EXPECT_EQ(SymbolKind::Undefined, binding->kind);
  EXPECT_EQ(0, binding->value);
  EXPECT_EQ(nullptr, binding->next);
}

TEST(NameStack, PopsInReverseAndGivesTheEmptyNameWhenEmpty) {
  Compile c;
  InitNameTable(c.names);
  std::vector<std::uint16_t> pushed;
  for (int i = 0; i < 45; ++i)
    pushed.push_back(PushName(c.names, OutOfMemoryStop(c), "name" + std::to_string(i)));
  for (int i = 44; i >= 0; --i) EXPECT_EQ(pushed[i], PopName(c.names));
  // Popping an empty stack gives 0 and leaves it empty, so a second pop does the same. Since 0 is
  // also the offset of the empty name, a caller cannot tell the two apart by the result.
  EXPECT_EQ(0, PopName(c.names));
  EXPECT_EQ(0, PopName(c.names));
}

TEST(GrowBuffer, AddsTheNeededSizeAndNeverPasses65535) {
  Compile c;
  GrowableBuffer buffer;
  // The capacity and the block's size are set together, because GrowBuffer decides by the one and
  // resizes the other.
  buffer.capacity = 1024;
  buffer.block.resize(1024);
  GrowBuffer(OutOfMemoryStop(c), buffer, 1000);
  EXPECT_EQ(1024, buffer.capacity);  // room enough: unchanged
  // The last argument is the total size needed, not the extra: 1024 + 1025 = 2049, then 2049 +
  // 40000 = 42049.
  GrowBuffer(OutOfMemoryStop(c), buffer, 1025);
  EXPECT_EQ(2049, buffer.capacity);
  GrowBuffer(OutOfMemoryStop(c), buffer, 40000);
  EXPECT_EQ(42049, buffer.capacity);
  // 42049 + 50000 = 92049 would pass the limit, so the capacity is held at 65535, which still
  // covers the 50000 needed.
  GrowBuffer(OutOfMemoryStop(c), buffer, 50000);
  EXPECT_EQ(65535, buffer.capacity);
  EXPECT_EQ(65535u, buffer.block.size());
  // Needing exactly the limit is allowed and reports nothing.
  GrowBuffer(OutOfMemoryStop(c), buffer, 65535);
  EXPECT_EQ("", c.diagnostics.console);
}

TEST(GrowBuffer, StopsLikeExhaustedMemoryPast65535) {
  Compile c;
  // The path appears in the message checked at the end, so it is set before the stop.
  c.driver.InputPath = "T.KRS";
  InitNameTable(c.names);
  // Six more bytes would make 65536, one past the limit.
  c.names.CodeStore.used = 65530;
  const std::uint8_t bytes[6] = {};
  try {
    AppendCode(c.names, OutOfMemoryStop(c), bytes, sizeof bytes);
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(1, stop.exit_code);
  }
  // The stop comes before the append takes effect, so the count of used bytes is unchanged.
  EXPECT_EQ(65530, c.names.CodeStore.used);
  EXPECT_EQ("Error T.KRS 1: Out of memory!\n", c.diagnostics.console);
}

TEST(CodeStore, AppendReturnsTheOffsetOfTheFirstByte) {
  Compile c;
  InitNameTable(c.names);
  const std::uint8_t first[2] = {0xFF, 1};
  const std::uint8_t second[1] = {2};
  // Set-up leaves the code store empty, so the first append lands at 0 and the next at 2, right
  // behind it.
  EXPECT_EQ(0, AppendCode(c.names, OutOfMemoryStop(c), first, 2));
  EXPECT_EQ(2, AppendCode(c.names, OutOfMemoryStop(c), second, 1));
  EXPECT_EQ(3, c.names.CodeStore.used);
}

// The vocabulary letter for letter and in row order: a fingerprint (64-bit
// FNV-1a) of all kCommandCount names joined by single blanks, taken from the list the
// editor and the environment document.
TEST(CommandTable, NamesAreExactAndInOrder) {
  std::string joined;
  for (const CommandRow& row : kCommandTable)
    joined += (joined.empty() ? "" : " ") + std::string(row.name);
  // The standard FNV-1a start value; each byte is XORed in before the multiplication by the prime,
  // and 64-bit unsigned overflow is the intended wrap.
  std::uint64_t hash = 0xcbf29ce484222325u;
  // Read as unsigned char so that a byte above 127 would not be sign-extended into the upper bits
  // of the hash.
  for (unsigned char ch : joined) hash = (hash ^ ch) * 0x100000001b3u;
  EXPECT_EQ(2820u, joined.size());
  EXPECT_EQ(0x429e0f8a6cc8cfaau, hash);
}

// The manual page counts the commands in words; its numbers are the table's.
TEST(CommandTable, ManualPageCountsTheCommandsAsTheTableDoes) {
  std::ifstream in(KORA_MAN_PAGE);
  ASSERT_TRUE(in) << KORA_MAN_PAGE;
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  // Looks for the count in digits within this exact wording, so a line break or markup inside the
  // phrase on the page fails the test as a wrong number does.
  EXPECT_NE(std::string::npos,
            text.find("the " + std::to_string(kEditorCommandCount) + " editor commands"));
  EXPECT_NE(std::string::npos,
            text.find("the " + std::to_string(kCommandCount - kEditorCommandCount) +
                      " commands of the development environment"));
}

}  // namespace
}  // namespace kora

// SPDX-License-Identifier: MIT
// InternName finds names through an index of the pool's tails; these tests
// hold it to the plain scan of the pool it stands for, on names chosen to
// catch an index that is off: tails of longer names, letter case, first
// characters that are not letters, zero bytes, and pools large enough to
// make the index grow.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "kora/actions.h"
#include "kora/compile.h"
#include "kora/diagnostics.h"
#include "kora/names.h"

namespace kora {
namespace {

// The pool as the plain scan keeps it: the first position that holds the
// name's first character in lower case, then the rest of the name in any
// case and a zero byte; otherwise the name is appended, its first letter
// lowered.
struct ScannedPool {
  std::string bytes = std::string(1, '\0');

  std::uint16_t Intern(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    const char key = name.empty() ? '\0' : common::AsciiLower(name[0]);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (bytes[at] != key || bytes.size() - at < name.size() + 1) continue;
      bool same = bytes[at + name.size()] == 0;
      for (std::size_t i = 0; same && i < name.size(); ++i)
        same = common::AsciiLower(bytes[at + i]) == common::AsciiLower(name[i]);
      if (same) return static_cast<std::uint16_t>(at);
    }
    const auto offset = static_cast<std::uint16_t>(bytes.size());
    bytes.append(name);
    bytes.push_back('\0');
    if (!name.empty()) bytes[offset] = common::AsciiLower(name[0]);
    return offset;
  }
};

std::string PoolBytes(const Compile& c) {
  return std::string(reinterpret_cast<const char*>(c.names.NamePool.block.data()),
                     c.names.NamePool.used);
}

// Interns every name both ways; the offsets and the pools must agree.
void ExpectSameAsScan(Compile& c, ScannedPool& scanned, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::uint16_t expected = scanned.Intern(name);
    ASSERT_EQ(expected, InternName(c.names, OutOfMemoryStop(c), name)) << "name '" << name << "'";
    ASSERT_EQ(scanned.bytes, PoolBytes(c)) << "after '" << name << "'";
  }
}

ScannedPool ScannedVocabulary() {
  ScannedPool scanned;
  for (const CommandRow& row : kCommandTable) scanned.Intern(row.name);
  return scanned;
}

TEST(NameIndex, VocabularyIsStoredAsTheScanStoresIt) {
  Compile c;
  InitNameTable(c.names);
  EXPECT_EQ(ScannedVocabulary().bytes, PoolBytes(c));
}

TEST(NameIndex, TrickyNamesAgreeWithTheScan) {
  Compile c;
  InitNameTable(c.names);
  ScannedPool scanned = ScannedVocabulary();
  ExpectSameAsScan(c, scanned,
                   {
                       "CursorUp",
                       "CURSORUP",
                       "cursorup",
                       "ursorUp",
                       "rsorUp",
                       "Up",
                       "up",
                       "UP",
                       "p",
                       "P",
                       "Curs",
                       "Cursor",
                       "cursorUpX",
                       "XcursorUp",
                       "ordLeft",
                       "OrdLeft",
                       "ORDLEFT",
                       "eft",
                       "_under",
                       "_UNDER",
                       "_",
                       "9abc",
                       "9ABC",
                       "$x",
                       "$X",
                       "\xe9t\xe9",
                       "\xc9T\xc9",
                       std::string("ab\0cd", 5),
                       "ab",
                       "AB",
                       "b",
                       "",
                       "",
                       "myMacro",
                       "YMACRO",
                       "Macro",
                       "acro",
                       "mACRO",
                       "Qzxw",
                       "ZXW",
                       "zxw",
                       "xw",
                       "W",
                       "w",
                       "Transfer1",
                       "ransfer1",
                       "1",
                       "r1",
                       "R1",
                       std::string(200, 'a'),
                       std::string(199, 'A'),
                       std::string(1, 'a'),
                       "aA",
                       "Aa",
                       "AAa",
                   });
}

TEST(NameIndex, RandomNamesOfAFewCharactersAgreeWithTheScan) {
  // A small alphabet makes most names tails of earlier ones.
  const char alphabet[] = {'a', 'A', 'b', 'B', '_', '1', 'z', 'Z', '\xc0', '['};
  std::mt19937 random(12345);
  std::vector<std::string> names;
  for (int i = 0; i < 4000; ++i) {
    std::string name;
    const int length = static_cast<int>(random() % 7);
    for (int j = 0; j < length; ++j) name.push_back(alphabet[random() % sizeof alphabet]);
    names.push_back(name);
  }
  Compile c;
  InitNameTable(c.names);
  ScannedPool scanned = ScannedVocabulary();
  ExpectSameAsScan(c, scanned, names);
}

TEST(NameIndex, AgreesWithTheScanWhileTheIndexGrows) {
  // Long names of mixed case, many thousands of tails: the index is
  // rebuilt larger more than once.
  std::mt19937 random(99);
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) {
    std::string name;
    const int length = 10 + static_cast<int>(random() % 20);
    for (int j = 0; j < length; ++j) name.push_back("cCuUrRsSoO"[random() % 10]);
    names.push_back(name);
    names.push_back(name.substr(random() % name.size()));
  }
  Compile c;
  InitNameTable(c.names);
  ScannedPool scanned = ScannedVocabulary();
  ExpectSameAsScan(c, scanned, names);
  EXPECT_GT(c.names.NamePool.used, 20000);
}

TEST(NameIndex, FreshPoolWithoutVocabularyAgreesWithTheScan) {
  Compile c;  // no InitNameTable: the pool starts without its empty name
  ScannedPool scanned;
  ExpectSameAsScan(c, scanned, {"", "abc", "BC", "c", "C", "abcd", "bcd"});
}

TEST(NameIndex, SecondInitialisationStartsAfresh) {
  Compile c;
  InitNameTable(c.names);
  ASSERT_EQ(2822, InternName(c.names, OutOfMemoryStop(c), "fooBar"));
  InitNameTable(c.names);
  ScannedPool scanned = ScannedVocabulary();
  ExpectSameAsScan(c, scanned, {"oBar", "fooBar", "oBar"});
}

// Everything InitNameTable sets up, with each symbol link as a position
// among the symbols, so two tables can be compared field by field.
struct TableState {
  std::vector<std::uint8_t> pool, code, stack;
  std::uint16_t pool_used, pool_capacity, code_used, code_capacity, stack_used, stack_capacity;
  std::vector<std::uint64_t> tails;  // tag, offset and length of every slot
  std::size_t tails_filled, tails_covered;
  std::vector<std::int64_t> symbols;  // name, kind, value and next of each symbol
  std::vector<std::int64_t> heads;
  std::size_t symbol_at, symbols_known, exact_slots, exact_bytes, exact_filled;

  bool operator==(const TableState&) const = default;
};

std::int64_t Position(const Compile& c, const Symbol* symbol) {
  for (std::size_t i = 0; i < c.names.symbols.size(); ++i) {
    if (&c.names.symbols[i] == symbol) return static_cast<std::int64_t>(i);
  }
  return symbol == nullptr ? -1 : -2;
}

TableState StateOf(const Compile& c) {
  const NameTable& n = c.names;
  TableState s;
  s.pool = n.NamePool.block;
  s.code = n.CodeStore.block;
  s.stack = n.NameStack.block;
  s.pool_used = n.NamePool.used;
  s.pool_capacity = n.NamePool.capacity;
  s.code_used = n.CodeStore.used;
  s.code_capacity = n.CodeStore.capacity;
  s.stack_used = n.NameStack.used;
  s.stack_capacity = n.NameStack.capacity;
  for (const TailIndex::Slot& slot : n.tails.slots)
    s.tails.push_back(std::uint64_t{slot.tag} << 32 | std::uint64_t{slot.offset} << 16 |
                      slot.length);
  s.tails_filled = n.tails.filled;
  s.tails_covered = n.tails.covered;
  for (const Symbol& symbol : n.symbols) {
    s.symbols.insert(s.symbols.end(), {symbol.name, static_cast<std::int64_t>(symbol.kind),
                                       symbol.value, Position(c, symbol.next)});
  }
  for (const Symbol* head : n.SymbolTable) s.heads.push_back(Position(c, head));
  s.symbol_at = n.symbol_at.slots.size();
  s.symbols_known = n.symbol_at.filled;
  s.exact_slots = n.exact.slots.size();
  s.exact_bytes = n.exact.bytes.size();
  s.exact_filled = n.exact.filled;
  return s;
}

// Leaves every part of the table used: names, symbols, remembered
// lookups, code and the name stack.
void UseTable(Compile& c, int seed) {
  std::mt19937 random(seed);
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) name.push_back("aBcDeFgH_9"[random() % 10]);
    const std::uint16_t offset = PushName(c.names, OutOfMemoryStop(c), name);
    SymbolAt(c.names, OutOfMemoryStop(c), offset);
    PopName(c.names);
  }
  const std::uint8_t bytes[] = {1, 2, 3};
  AppendCode(c.names, OutOfMemoryStop(c), bytes, sizeof bytes);
  LookupSymbol(c.names, OutOfMemoryStop(c), "CursorDown")->kind = SymbolKind::Code;
}

// InitNameTable copies an image that the plain interning built once; the
// table it leaves must be the plain one, byte for byte, whatever the
// compile before left behind.
TEST(NameIndex, CopiedVocabularyIsThePlainOne) {
  Compile plain;
  InitNameTablePlain(plain.names, OutOfMemoryStop(plain));
  const TableState expected = StateOf(plain);
  ASSERT_EQ(kCommandCount, expected.symbols.size() / 4);
  Compile copied;
  for (int round = 0; round < 3; ++round) {
    InitNameTable(copied.names);
    ASSERT_TRUE(expected == StateOf(copied)) << "round " << round;
    // Both go on alike from there.
    Compile again;
    InitNameTablePlain(again.names, OutOfMemoryStop(again));
    UseTable(again, round);
    UseTable(copied, round);
    ASSERT_TRUE(StateOf(again) == StateOf(copied)) << "round " << round;
  }
  // A used table set up the plain way is the same again too.
  InitNameTablePlain(copied.names, OutOfMemoryStop(copied));
  EXPECT_TRUE(expected == StateOf(copied));
}

}  // namespace
}  // namespace kora

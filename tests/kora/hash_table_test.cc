// SPDX-License-Identifier: MIT
// The one hash table: entries stay findable through collisions, the probe's
// wrap at the table's end, growth and a run reserved at once.
#include "hash_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kora {
namespace {

struct Entry {
  std::uint32_t key = 0;  // 0: free
  std::uint32_t hash = 0;
  constexpr bool IsFree() const { return key == 0; }
  constexpr std::uint64_t Hash() const { return hash; }
};

// Every key under one of few hashes, so most of them collide.
template <typename Table>
void PutAll(Table& table, std::uint32_t count, bool reserved) {
  if (reserved) table.Reserve(count);
  for (std::uint32_t key = 1; key <= count; ++key) {
    const std::uint32_t hash = key % 3;
    const std::size_t s = table.Probe(hash, [key](const Entry& e) { return e.key == key; });
    ASSERT_TRUE(table.slots[s].IsFree()) << key;
    if (reserved)
      table.Fill(s, Entry{key, hash});
    else
      table.Put(s, Entry{key, hash});
  }
}

template <typename Table>
bool FindsAll(const Table& table, std::uint32_t count) {
  for (std::uint32_t key = 1; key <= count + 5; ++key) {
    const Entry& e =
        table.slots[table.Probe(key % 3, [key](const Entry& at) { return at.key == key; })];
    if ((key <= count) == e.IsFree()) return false;
  }
  return true;
}

TEST(HashTable, GrowsAndReservesKeepingEveryEntry) {
  struct Case {
    std::uint32_t count;
    bool reserved;
  };
  for (const Case& t :
       {Case{1, false}, Case{5, false}, Case{100, false}, Case{100, true}, Case{1000, true}}) {
    MixedTable<Entry> table;
    table.Reset(4);
    PutAll(table, t.count, t.reserved);
    EXPECT_EQ(t.count, table.filled);
    EXPECT_LE(2 * table.filled, table.slots.size()) << t.count;
    EXPECT_TRUE(FindsAll(table, t.count)) << t.count << " " << t.reserved;
  }
}

// A table of a size that is no power of two, homed by a modulo, whose
// probe runs past the last slot to the first.
struct ModuloTraits {
  static constexpr bool IsFree(std::int32_t v) { return v == -1; }
  static constexpr std::size_t Home(std::uint64_t hash, std::size_t size) { return hash % size; }
  static constexpr std::size_t Next(std::size_t slot, std::size_t size) {
    return slot + 1 == size ? 0 : slot + 1;
  }
};

constexpr HashTable<ModuloTraits, std::array<std::int32_t, 7>> BuildWrapped() {
  HashTable<ModuloTraits, std::array<std::int32_t, 7>> table;
  table.slots.fill(-1);
  for (std::int32_t v = 0; v < 3; ++v)
    table.Put(table.Probe(6, [v](std::int32_t at) { return at == v; }), v);
  return table;
}

TEST(HashTable, ProbeWrapsAtTheEndOfAFixedTableBuiltAtCompileTime) {
  constexpr auto table = BuildWrapped();
  static_assert(table.filled == 3);
  EXPECT_EQ(0, table.slots[6]);
  EXPECT_EQ(1, table.slots[0]);
  EXPECT_EQ(2, table.slots[1]);
  EXPECT_EQ(1u, table.Probe(6, [](std::int32_t at) { return at == 2; }));
  EXPECT_EQ(2u, table.Probe(6, [](std::int32_t at) { return at == 9; }));
}

}  // namespace
}  // namespace kora

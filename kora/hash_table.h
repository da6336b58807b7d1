// SPDX-License-Identifier: MIT
// One open-addressing hash table with linear probing, for every hashed
// lookup of the compiler. Its slots are a std::array for a table built when
// the compiler is built (constexpr, fixed size) or a std::vector for one
// that grows while a compile runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kora {

// The one mix of the tables: spreads a hash's bits upwards, so the top
// bits of the product depend on all of them.
constexpr std::uint64_t MixHash(std::uint64_t hash) { return hash * 0x9e3779b97f4a7c15u; }

// One step of a hash over a text, a byte at a time.
constexpr std::uint64_t kTextHashStart = 0xcbf29ce484222325u;
constexpr std::uint64_t TextHashStep(std::uint64_t hash, std::uint8_t byte) {
  return MixHash(hash ^ byte);
}

// The first slot probed for a hash, in a table whose size is a power of two.
constexpr std::size_t MixedHome(std::uint64_t hash, std::size_t size) {
  return static_cast<std::size_t>(MixHash(hash) >> 32) & (size - 1);
}

// `Traits` says what the slots hold:
//   static constexpr bool IsFree(const Slot&);
//   static constexpr std::size_t Home(std::uint64_t hash, std::size_t size);
//   static constexpr std::size_t Next(std::size_t slot, std::size_t size);
//   static std::uint64_t HashOf(const Slot&);  // only for a table that grows
// The caller hashes its key and compares keys; the table probes, stores,
// and (a vector) doubles when more than half full, every entry put again
// under its own hash.
template <typename Traits, typename Slots>
struct HashTable {
  using Slot = typename Slots::value_type;
  static constexpr bool kGrows = requires(Slots & s) { s.assign(std::size_t{}, Slot{}); };

  Slots slots{};
  std::size_t filled = 0;

  // The slot whose entry `matches`, or the free slot where the probe from
  // the hash's home stops.
  template <typename Matches>
  constexpr std::size_t Probe(std::uint64_t hash, Matches&& matches) const {
    const std::size_t size = slots.size();
    std::size_t s = Traits::Home(hash, size);
    while (!Traits::IsFree(slots[s]) && !matches(slots[s])) s = Traits::Next(s, size);
    return s;
  }

  // Stores an entry in the free slot Probe stopped at.
  constexpr void Put(std::size_t at, const Slot& slot) {
    Fill(at, slot);
    if constexpr (kGrows) {
      if (2 * filled > slots.size()) Rehash(2 * slots.size());
    }
  }

  // Makes room for `more` entries, so that Fill can store them and the
  // table stays at most half full (for a run of entries put at once).
  void Reserve(std::size_t more) {
    std::size_t size = slots.size();
    while (2 * (filled + more) > size) size *= 2;
    if (size != slots.size()) Rehash(size);
  }

  // Put where Reserve made room, or in a table of fixed size.
  constexpr void Fill(std::size_t at, const Slot& slot) {
    slots[at] = slot;
    ++filled;
  }

  // Empties the table and gives it `size` free slots.
  void Reset(std::size_t size) {
    slots.assign(size, Slot{});
    filled = 0;
  }

  // Puts every entry again in a table of `size` slots.
  void Rehash(std::size_t size) {
    Slots old(size, Slot{});
    old.swap(slots);
    for (const Slot& slot : old) {
      if (Traits::IsFree(slot)) continue;
      slots[Probe(Traits::HashOf(slot), [](const Slot&) { return false; })] = slot;
    }
  }
};

// The traits of a table homed by MixedHome, whose `Slot` says itself
// whether it is free (`IsFree()`) and under which hash it was put (`Hash()`).
template <typename Slot>
struct MixedTraits {
  static constexpr bool IsFree(const Slot& slot) { return slot.IsFree(); }
  static constexpr std::size_t Home(std::uint64_t hash, std::size_t size) {
    return MixedHome(hash, size);
  }
  static constexpr std::size_t Next(std::size_t slot, std::size_t size) {
    return (slot + 1) & (size - 1);
  }
  static constexpr std::uint64_t HashOf(const Slot& slot) { return slot.Hash(); }
};

// A table homed by MixedHome.
template <typename Slot, typename Slots = std::vector<Slot>>
using MixedTable = HashTable<MixedTraits<Slot>, Slots>;

}  // namespace kora

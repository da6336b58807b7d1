// SPDX-License-Identifier: MIT
// Name table: the name pool and its indexes, the symbols, the code store
// and the name stack (growable buffers, see buffer.h), and the built-in
// command vocabulary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "buffer.h"
#include "format/command_names.h"
#include "hash_table.h"

namespace kora {

enum class SymbolKind : std::int32_t {
  Undefined = 0,           // used as a name, never defined
  EditorCommand = 1,       // value: row in kCommandTable
  Code = 2,                // value: offset of a code sequence in CodeStore
  EnvironmentCommand = 4,  // value: row in kCommandTable
};

// A named symbol, or (name 0, no next) the unnamed binding of a key.
struct Symbol {
  std::uint16_t name = 0;  // offset in NamePool
  SymbolKind kind = SymbolKind::Undefined;
  std::uint16_t value = 0;
  Symbol* next = nullptr;  // next symbol of the same SymbolTable chain
};

struct CommandRow {
  const char* name;  // the form compiled code carries
  SymbolKind kind;
};

// The built-in commands in row order, made from kCommandNames: rows 0 to
// kEditorCommandCount - 1 are the editor's, the rest the development
// environment's.
extern const std::array<CommandRow, kCommandCount> kCommandTable;
// The longest name in kCommandTable.
inline constexpr std::size_t kMaxCommandNameLength = 26;

inline constexpr std::uint16_t kNamePoolSize = 1024;
// SymbolTable chains, one for each value of NameHash.
inline constexpr std::size_t kSymbolChains = 256;
inline constexpr std::uint16_t kCodeStoreSize = 4096;
inline constexpr std::uint16_t kNameStackEntries = 20;

// Every tail of the names stored in NamePool (each position up to a zero
// byte), keyed as InternName's scan compares: the first byte as stored, the
// rest without regard to case. Each key keeps its lowest offset, the one the
// scan would stop at first. A slot of length 0 is free.
struct TailSlot {
  std::uint32_t tag = 0;  // low bits of the key's hash
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
  constexpr bool IsFree() const { return length == 0; }
  constexpr std::uint64_t Hash() const { return tag; }
};
template <typename Slots>
struct TailIndexIn : MixedTable<TailSlot, Slots> {
  std::size_t covered = 0;  // NamePool bytes indexed so far
};
using TailIndex = TailIndexIn<std::vector<TailSlot>>;

// The names PushName was given, byte for byte, each with the offset
// InternName gave it: InternName's answer for a name never changes (the
// pool only grows at its end), so the same bytes need no second lookup.
// A slot of length 0 is free.
struct ExactSlot {
  std::uint32_t hash = 0;
  std::uint32_t at = 0;  // where its bytes are in `bytes`
  std::uint16_t length = 0;
  std::uint16_t offset = 0;
  constexpr bool IsFree() const { return length == 0; }
  constexpr std::uint64_t Hash() const { return hash; }
};
struct ExactNames : MixedTable<ExactSlot> {
  std::string bytes;
};

// SymbolAt's answers by NamePool offset; a slot with no symbol is free.
struct KnownSymbol {
  std::uint16_t offset = 0;
  Symbol* symbol = nullptr;
  constexpr bool IsFree() const { return symbol == nullptr; }
  constexpr std::uint64_t Hash() const { return offset; }
};

struct NameTable {
  GrowableBuffer NamePool;   // zero-terminated names; offset 0 is the empty name
  GrowableBuffer CodeStore;  // finished code sequences
  GrowableBuffer NameStack;  // 16-bit NamePool offsets, low byte first
  std::array<Symbol*, kSymbolChains> SymbolTable{};
  std::deque<Symbol> symbols;  // every Symbol record; a deque keeps them in place
  TailIndex tails;             // finds names in NamePool without scanning it
  ExactNames exact;            // PushName's names as given
  MixedTable<KnownSymbol> symbol_at;
};

// The name at a NamePool offset.
std::string PoolName(const NameTable& names, std::uint16_t offset);
// The same in place: the pool's bytes, followed by a zero byte when the
// offset is inside the pool (valid until the pool grows).
std::string_view PoolNameView(const NameTable& names, std::uint16_t offset);

// 0 to kSymbolChains - 1; upper- and lower-case letters hash alike.
std::uint8_t NameHash(std::string_view name);

// The functions that may grow the table's buffers call `out_of_memory`
// where a buffer would pass its limit.

// The NamePool offset of a name, stored first when it is new.
std::uint16_t InternName(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name);

// The symbol of a name, ignoring letter case; a new name gets an Undefined one.
Symbol* LookupSymbol(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name);

// LookupSymbol of the name at a NamePool offset that InternName or
// PushName gave, remembered per offset: a
// name's symbol never changes once it has one (a symbol is added only for
// a name that has none, and pool bytes are never rewritten).
Symbol* SymbolAt(NameTable& names, OutOfMemoryHook out_of_memory, std::uint16_t offset);

// A new unnamed symbol with every field zero.
Symbol* NewBinding(NameTable& names);

// A new unnamed symbol for the code sequence at a CodeStore offset.
Symbol* NewCodeBinding(NameTable& names, std::uint16_t code);

// Makes a symbol the name of the code sequence at a CodeStore offset.
void DefineCode(Symbol& symbol, std::uint16_t code);

// Pushes a name's offset on NameStack and returns it.
std::uint16_t PushName(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name);

// The top offset of NameStack, removed; 0 (the empty name) when empty.
std::uint16_t PopName(NameTable& names);
// The same, left on the stack.
std::uint16_t TopName(const NameTable& names);

// Appends a finished code sequence to CodeStore; returns its offset.
std::uint16_t AppendCode(NameTable& names, OutOfMemoryHook out_of_memory, const std::uint8_t* bytes,
                         std::size_t count);

// Sets up the name table with the built-in commands; called once per compile
// before the parse. It copies what InitNameTablePlain leaves, built once.
void InitNameTable(NameTable& names);

// The same by interning every built-in command name, the way the table is
// defined.
void InitNameTablePlain(NameTable& names, OutOfMemoryHook out_of_memory);

}  // namespace kora

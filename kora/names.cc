// SPDX-License-Identifier: MIT
#include "names.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"

namespace kora {

namespace {

constexpr SymbolKind kEd = SymbolKind::EditorCommand;
constexpr SymbolKind kEnv = SymbolKind::EnvironmentCommand;

// The zero-terminated text that starts at a pool position.
std::string_view PoolText(const NameTable& names, std::size_t offset) {
  const char* start = reinterpret_cast<const char*>(names.NamePool.block.data()) + offset;
  const void* zero = std::memchr(start, 0, names.NamePool.used - offset);
  std::size_t length = zero ? static_cast<const char*>(zero) - start : names.NamePool.used - offset;
  return std::string_view(start, length);
}

// ORDER: a row's position is the value of its symbol (the row number),
// the position of its name in kCommandNames; the first kEditorCommandCount
// rows are editor commands, the others environment commands.
constexpr std::array<CommandRow, kCommandCount> CommandRows() {
  std::array<CommandRow, kCommandCount> rows{};
  for (std::size_t row = 0; row < kCommandCount; ++row)
    rows[row] = CommandRow{kCommandNames[row].data(), row < kEditorCommandCount ? kEd : kEnv};
  return rows;
}
constexpr std::array<CommandRow, kCommandCount> kCommandRows = CommandRows();

constexpr std::size_t LongestCommandName() {
  std::size_t longest = 0;
  for (const CommandRow& row : kCommandRows)
    longest = std::max(longest, std::string_view(row.name).size());
  return longest;
}
static_assert(LongestCommandName() == kMaxCommandNameLength);

}  // namespace

const std::array<CommandRow, kCommandCount> kCommandTable = kCommandRows;

std::string PoolName(const NameTable& names, std::uint16_t offset) {
  return std::string(PoolNameView(names, offset));
}

std::string_view PoolNameView(const NameTable& names, std::uint16_t offset) {
  if (offset >= names.NamePool.used) return std::string_view("", 0);
  return PoolText(names, offset);
}

namespace {

constexpr std::uint8_t HashOfName(std::string_view name) {
  unsigned sum = 0;
  for (char ch : name) sum += static_cast<unsigned char>(ch) | 0x20u;
  return static_cast<std::uint8_t>(sum % kSymbolChains);
}

}  // namespace

std::uint8_t NameHash(std::string_view name) { return HashOfName(name); }

namespace {

// A pool's bytes as a lookup reads them: the build-time image's pool or
// NamePool, `used` bytes long.
struct PoolView {
  const std::uint8_t* bytes;
  std::size_t used;
};

PoolView ViewOf(const GrowableBuffer& pool) { return PoolView{pool.block.data(), pool.used}; }

// True when the zero-terminated text at a pool position is the name,
// ignoring letter case; the name holds no zero byte.
// The zero byte is looked at first: most names of a chain differ in length.
constexpr bool PoolTextIs(PoolView pool, std::size_t offset, std::string_view name) {
  if (pool.used - offset < name.size() + 1) return false;
  const std::uint8_t* text = pool.bytes + offset;
  if (text[name.size()] != 0) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char a = static_cast<char>(text[i]);
    if (a != name[i] && common::AsciiLower(a) != common::AsciiLower(name[i])) return false;
  }
  return true;
}

// The first symbol from `at` along a SymbolTable chain whose name is the
// name, ignoring letter case, or `none`: `next` steps along the chain,
// `name_of` gives a symbol's NamePool offset.
template <typename Link, typename Next, typename NameOf>
constexpr Link FindInChain(PoolView pool, std::string_view name, Link at, Link none, Next next,
                           NameOf name_of) {
  for (; at != none; at = next(at)) {
    if (PoolTextIs(pool, name_of(at), name)) return at;
  }
  return none;
}

// The tail index is keyed by a hash over the bytes from the last to the
// first, the first byte as stored and the others in lower case.
constexpr std::size_t kFirstSlots = 8192;  // the vocabulary's 2607 tails, a third full

// True when the tails at two pool positions have one key.
constexpr bool SameTail(const std::uint8_t* pool, std::size_t a, std::size_t b,
                        std::size_t length) {
  if (pool[a] != pool[b]) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if (common::AsciiLower(static_cast<char>(pool[a + i])) !=
        common::AsciiLower(static_cast<char>(pool[b + i])))
      return false;
  }
  return true;
}

// Records a tail unless its key is already there, at a lower offset.
template <typename Slots>
constexpr void AddTail(TailIndexIn<Slots>& index, const std::uint8_t* pool, std::size_t at,
                       std::size_t length, std::uint64_t hash) {
  const auto tag = static_cast<std::uint32_t>(hash);
  const std::size_t s = index.Probe(tag, [&](const TailSlot& slot) {
    return slot.tag == tag && slot.length == length && SameTail(pool, slot.offset, at, length);
  });
  if (index.slots[s].IsFree())
    index.Fill(s,
               TailSlot{tag, static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(length)});
}

// Brings the index up to the pool's used length: every tail of every name
// that ends in a zero byte, the names in pool order, so each key keeps its
// lowest offset. Each new byte begins at most one new tail; the image's
// index has room for all (asserted where it is built).
template <typename Slots>
constexpr void IndexTails(TailIndexIn<Slots>& index, PoolView pool) {
  std::size_t start = index.covered;
  if constexpr (TailIndexIn<Slots>::kGrows) {
    if (start < pool.used) index.Reserve(pool.used - start);
  }
  for (std::size_t end = start; end < pool.used; ++end) {
    if (pool.bytes[end] != 0) continue;
    std::uint64_t rest = kTextHashStart;
    for (std::size_t at = end; at-- > start;) {
      const std::uint8_t byte = pool.bytes[at];
      // A looked-up name's first letter is lowered before it is compared,
      // so a tail that begins with a capital is never found: not indexed.
      if (byte < 'A' || byte > 'Z')
        AddTail(index, pool.bytes, at, end - at, TextHashStep(rest, byte));
      rest = TextHashStep(rest, common::AsciiLower(byte));
    }
    start = end + 1;
  }
  index.covered = start;
}

// The scan of the pool for the name: the first position that holds the
// name's first character in lower case, followed by the rest of the name
// in any case and a zero byte. A name may so be found as the tail of a
// longer one. kNoOffset when there is none.
constexpr std::size_t kNoOffset = ~std::size_t{0};

template <typename Slots>
constexpr std::size_t FindInPool(TailIndexIn<Slots>& index, PoolView pool, std::string_view name) {
  if (name.empty()) {
    const std::uint8_t* zero = std::find(pool.bytes, pool.bytes + pool.used, 0);
    return zero != pool.bytes + pool.used ? static_cast<std::size_t>(zero - pool.bytes) : kNoOffset;
  }
  IndexTails(index, pool);
  const auto first = static_cast<std::uint8_t>(common::AsciiLower(name[0]));
  std::uint64_t hash = kTextHashStart;
  for (std::size_t i = name.size(); i-- > 1;)
    hash = TextHashStep(hash, static_cast<std::uint8_t>(common::AsciiLower(name[i])));
  const auto tag = static_cast<std::uint32_t>(TextHashStep(hash, first));
  const TailSlot& slot = index.slots[index.Probe(tag, [&](const TailSlot& at) {
    return at.tag == tag && at.length == name.size() && pool.bytes[at.offset] == first &&
           PoolTextIs(pool, at.offset, name);
  })];
  return slot.IsFree() ? kNoOffset : slot.offset;
}

// Writes a new name: its bytes, the first letter in lower case, and a zero.
constexpr void StoreName(std::uint8_t* to, std::string_view name) {
  std::copy(name.begin(), name.end(), to);
  to[name.size()] = 0;
  if (!name.empty()) to[0] = static_cast<std::uint8_t>(common::AsciiLower(name[0]));
}

// Finds a name as FindInPool does, or adds it: `Pool` gives its View() and
// Store(name), which appends the name as StoreName writes it.
template <typename Pool, typename Slots>
constexpr std::uint16_t InternIn(Pool& pool, TailIndexIn<Slots>& index, std::string_view name) {
  const std::size_t found = FindInPool(index, pool.View(), name);
  if (found != kNoOffset) return static_cast<std::uint16_t>(found);
  return pool.Store(name);
}

// NamePool as InternIn's pool: grows through GrowBuffer.
struct NamePoolStore {
  OutOfMemoryHook out_of_memory;
  GrowableBuffer& pool;
  PoolView View() const { return ViewOf(pool); }
  std::uint16_t Store(std::string_view name) {
    const std::uint16_t offset = pool.used;
    GrowBuffer(out_of_memory, pool, offset + name.size() + 1);
    StoreName(pool.block.data() + offset, name);
    pool.used = static_cast<std::uint16_t>(offset + name.size() + 1);
    return offset;
  }
};

}  // namespace

// Finds a name as the scan of FindInPool does; a new name is added with its
// first letter in lower case.
std::uint16_t InternName(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name) {
  // Names are C strings: a zero byte ends one.
  name = name.substr(0, name.find('\0'));
  if (names.NamePool.used == 0) AppendByte(out_of_memory, names.NamePool, 0);
  // A pool that has shrunk since is indexed afresh.
  TailIndex& index = names.tails;
  if (!name.empty() && (index.slots.empty() || index.covered > names.NamePool.used)) {
    index.Reset(std::max(index.slots.size(), kFirstSlots));
    index.covered = 0;
  }
  NamePoolStore pool{out_of_memory, names.NamePool};
  return InternIn(pool, index, name);
}

namespace {

// LookupSymbol, given the name's InternName offset when it is known.
Symbol* FindOrAddSymbol(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name,
                        const std::uint16_t* interned) {
  Symbol*& head = names.SymbolTable[NameHash(name)];
  Symbol* found = FindInChain<Symbol*>(
      ViewOf(names.NamePool), name, head, nullptr, [](Symbol* s) { return s->next; },
      [](Symbol* s) { return s->name; });
  if (found != nullptr) return found;
  const std::uint16_t offset =
      interned != nullptr ? *interned : InternName(names, out_of_memory, name);
  Symbol& symbol = names.symbols.emplace_back();
  symbol.name = offset;
  symbol.next = head;
  head = &symbol;
  return &symbol;
}

}  // namespace

Symbol* LookupSymbol(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name) {
  return FindOrAddSymbol(names, out_of_memory, name.substr(0, name.find('\0')), nullptr);
}

Symbol* SymbolAt(NameTable& names, OutOfMemoryHook out_of_memory, std::uint16_t offset) {
  MixedTable<KnownSymbol>& known = names.symbol_at;
  if (known.slots.empty()) known.Reset(64);
  const std::size_t s =
      known.Probe(offset, [offset](const KnownSymbol& slot) { return slot.offset == offset; });
  if (!known.slots[s].IsFree()) return known.slots[s].symbol;
  // InternName gave the offset, so it gives it again for the text there:
  // the text has the same key (its first letter is stored in lower case).
  Symbol* symbol = FindOrAddSymbol(names, out_of_memory, PoolNameView(names, offset), &offset);
  known.Put(s, KnownSymbol{offset, symbol});
  return symbol;
}

Symbol* NewBinding(NameTable& names) { return &names.symbols.emplace_back(); }

Symbol* NewCodeBinding(NameTable& names, std::uint16_t code) {
  Symbol* binding = NewBinding(names);
  binding->kind = SymbolKind::Code;
  binding->value = code;
  return binding;
}

void DefineCode(Symbol& symbol, std::uint16_t code) {
  symbol.kind = SymbolKind::Code;
  symbol.value = code;
}

namespace {

constexpr std::size_t kExactSlots = 1024;

// Eight bytes at a time: any hash will do, the bytes are compared anyway.
std::uint32_t ExactHash(std::string_view name) {
  std::uint64_t hash = name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    hash = MixHash(hash ^ word);
    hash ^= hash >> 29;
  }
  std::uint64_t rest = 0;
  std::memcpy(&rest, name.data() + i, name.size() - i);
  hash = MixHash(hash ^ rest);
  return static_cast<std::uint32_t>(hash >> 32);
}

// InternName, answered from ExactNames when these bytes were seen before.
std::uint16_t InternSeenName(NameTable& names, OutOfMemoryHook out_of_memory,
                             std::string_view name) {
  ExactNames& exact = names.exact;
  if (exact.slots.empty()) exact.Reset(kExactSlots);
  // Names longer than a pool offset can count are left to InternName.
  if (name.empty() || name.size() > 0xFFFF) return InternName(names, out_of_memory, name);
  const std::uint32_t hash = ExactHash(name);
  const std::size_t s = exact.Probe(hash, [&](const ExactSlot& slot) {
    return slot.hash == hash && slot.length == name.size() &&
           std::memcmp(exact.bytes.data() + slot.at, name.data(), name.size()) == 0;
  });
  if (!exact.slots[s].IsFree()) return exact.slots[s].offset;
  const std::uint16_t offset = InternName(names, out_of_memory, name);
  exact.Put(s, ExactSlot{hash, static_cast<std::uint32_t>(exact.bytes.size()),
                         static_cast<std::uint16_t>(name.size()), offset});
  exact.bytes.append(name);
  return offset;
}

}  // namespace

std::uint16_t PushName(NameTable& names, OutOfMemoryHook out_of_memory, std::string_view name) {
  GrowableBuffer& stack = names.NameStack;
  GrowBuffer(out_of_memory, stack, stack.used + 2);
  const std::uint16_t offset = InternSeenName(names, out_of_memory, name);
  stack.block[stack.used] = static_cast<std::uint8_t>(offset & 0xFF);
  stack.block[stack.used + 1] = static_cast<std::uint8_t>(offset >> 8);
  stack.used = static_cast<std::uint16_t>(stack.used + 2);
  return offset;
}

std::uint16_t PopName(NameTable& names) {
  GrowableBuffer& stack = names.NameStack;
  if (stack.used < 2) return 0;
  stack.used = static_cast<std::uint16_t>(stack.used - 2);
  return static_cast<std::uint16_t>(stack.block[stack.used] | stack.block[stack.used + 1] << 8);
}

std::uint16_t TopName(const NameTable& names) {
  const GrowableBuffer& stack = names.NameStack;
  if (stack.used < 2) return 0;
  return static_cast<std::uint16_t>(stack.block[stack.used - 2] | stack.block[stack.used - 1] << 8);
}

std::uint16_t AppendCode(NameTable& names, OutOfMemoryHook out_of_memory, const std::uint8_t* bytes,
                         std::size_t count) {
  const std::uint16_t offset = names.CodeStore.used;
  AppendBytes(out_of_memory, names.CodeStore, bytes, count);
  return offset;
}

void InitNameTablePlain(NameTable& names, OutOfMemoryHook out_of_memory) {
  ResetBuffer(names.CodeStore, kCodeStoreSize);
  ResetBuffer(names.NamePool, kNamePoolSize);
  names.NamePool.used = 1;  // byte 0 is the empty name
  ResetBuffer(names.NameStack, 2 * kNameStackEntries);
  names.SymbolTable.fill(nullptr);
  names.symbols.clear();
  names.symbol_at = {};
  names.exact = ExactNames{};
  names.tails.Reset(kFirstSlots);
  names.tails.covered = 0;
  for (std::size_t row = 0; row < kCommandTable.size(); ++row) {
    Symbol* symbol = LookupSymbol(names, out_of_memory, kCommandTable[row].name);
    symbol->kind = kCommandTable[row].kind;
    symbol->value = static_cast<std::uint16_t>(row);
  }
}

namespace {

// What InitNameTablePlain leaves in the pool, the tail index and the
// symbols, worked out when the compiler is built by the same lookups:
// each name is looked for in its chain, then interned. A symbol's chain
// link is its position among the symbols, -1 for none.
constexpr std::size_t kImagePoolBytes = 4096;

struct BuiltinImage {
  std::array<std::uint8_t, kImagePoolBytes> pool{};
  std::size_t used = 1;  // byte 0 is the empty name
  std::size_t capacity = kNamePoolSize;
  TailIndexIn<std::array<TailSlot, kFirstSlots>> tails{};
  std::size_t symbols = 0;
  std::array<std::uint16_t, kCommandCount> names{};
  std::array<std::int16_t, kCommandCount> next{};
  std::array<std::int16_t, kSymbolChains> heads{};

  // InternIn's pool, grown as GrowBuffer grows NamePool.
  constexpr PoolView View() const { return PoolView{pool.data(), used}; }
  constexpr std::uint16_t Store(std::string_view name) {
    const std::size_t offset = used;
    used = offset + name.size() + 1;
    capacity = GrownCapacity(capacity, used);
    StoreName(pool.data() + offset, name);
    return static_cast<std::uint16_t>(offset);
  }
};

constexpr BuiltinImage BuildBuiltinImage() {
  BuiltinImage m;
  m.heads.fill(-1);
  for (const CommandRow& row : kCommandRows) {
    const std::string_view name = row.name;
    std::int16_t& head = m.heads[HashOfName(name)];
    const std::int16_t known = FindInChain<std::int16_t>(
        m.View(), name, head, -1, [&m](std::int16_t at) { return m.next[at]; },
        [&m](std::int16_t at) { return m.names[at]; });
    if (known >= 0) continue;
    m.names[m.symbols] = InternIn(m, m.tails, name);
    m.next[m.symbols] = head;
    head = static_cast<std::int16_t>(m.symbols++);
  }
  return m;
}

constexpr BuiltinImage kBuiltinImage = BuildBuiltinImage();
// Every row has its own symbol, so a symbol's position is its row; the
// index never grew past its first size.
static_assert(kBuiltinImage.symbols == kCommandCount);
static_assert(2 * kBuiltinImage.used <= kFirstSlots);
static_assert(2 * kBuiltinImage.tails.filled <= kFirstSlots);

}  // namespace

void InitNameTable(NameTable& names) {
  const BuiltinImage& m = kBuiltinImage;
  ResetBuffer(names.CodeStore, kCodeStoreSize);
  ResetBuffer(names.NameStack, 2 * kNameStackEntries);
  GrowableBuffer& pool = names.NamePool;
  // A pool that grew keeps room for the limit, as GrowBuffer leaves it.
  if (m.capacity > kNamePoolSize && pool.block.capacity() < kBufferLimit)
    pool.block.reserve(kBufferLimit);
  pool.block.assign(m.pool.begin(), m.pool.begin() + m.used);
  pool.block.resize(m.capacity);
  pool.used = static_cast<std::uint16_t>(m.used);
  pool.capacity = static_cast<std::uint16_t>(m.capacity);
  names.tails.slots.assign(m.tails.slots.begin(), m.tails.slots.end());
  names.tails.filled = m.tails.filled;
  names.tails.covered = m.tails.covered;
  names.symbols.clear();
  for (std::size_t row = 0; row < kCommandCount; ++row) {
    names.symbols.push_back(
        Symbol{m.names[row], kCommandTable[row].kind, static_cast<std::uint16_t>(row), nullptr});
  }
  for (std::size_t row = 0; row < kCommandCount; ++row) {
    if (m.next[row] >= 0) names.symbols[row].next = &names.symbols[m.next[row]];
  }
  for (std::size_t chain = 0; chain < kSymbolChains; ++chain)
    names.SymbolTable[chain] = m.heads[chain] < 0 ? nullptr : &names.symbols[m.heads[chain]];
  names.symbol_at = {};
  names.exact = ExactNames{};
}

}  // namespace kora

// SPDX-License-Identifier: MIT
#include "writer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "actions.h"
#include "compile.h"
#include "diagnostics.h"
#include "driver.h"
#include "format/krb_layout.h"
#include "hash_table.h"

namespace kora {

namespace {

constexpr char kImageTooLarge[] = "Configuration file too large.";

void PutWord(std::vector<std::uint8_t>& image, std::size_t value) {
  image.push_back(static_cast<std::uint8_t>(value & 0xFF));
  image.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// The code of a binding as stored: a sub-table reference, or a code
// sequence up to its end byte.
std::size_t StoredCodeLength(const GrowableBuffer& store, std::uint16_t offset) {
  if (offset >= store.used) return 0;
  if (store.block[offset] == kSubTableRef) return std::min<std::size_t>(2, store.used - offset);
  return CodeLength(store.block.data() + offset, store.used - offset);
}

// The code offset of each binding, by the binding's address, in a table
// at least twice as large as the bindings.
struct CodeOffset {
  const Symbol* binding = nullptr;
  std::size_t offset = 0;
  constexpr bool IsFree() const { return binding == nullptr; }
  std::uint64_t Hash() const { return reinterpret_cast<std::uintptr_t>(binding); }
};
class CodeOffsets {
 public:
  explicit CodeOffsets(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    table_.Reset(size);
  }
  // False when the binding is there already.
  bool Add(const Symbol* binding, std::size_t offset) {
    const std::size_t s = SlotOf(binding);
    if (!table_.slots[s].IsFree()) return false;
    table_.Put(s, CodeOffset{binding, offset});
    return true;
  }
  std::size_t Find(const Symbol* binding) const { return table_.slots[SlotOf(binding)].offset; }

 private:
  std::size_t SlotOf(const Symbol* binding) const {
    return table_.Probe(reinterpret_cast<std::uintptr_t>(binding),
                        [binding](const CodeOffset& slot) { return slot.binding == binding; });
  }
  MixedTable<CodeOffset> table_;
};

}  // namespace

bool BuildConfigImage(const KeyState& k, const GrowableBuffer& store,
                      std::vector<std::uint8_t>& image) {
  const std::size_t tables = k.LastTableNumber + 1u;
  const std::size_t code_start = kHeaderSize + kDirectoryEntrySize * tables;

  // Code area: each binding's code once, in the order its first key is met;
  // copied straight from CodeStore into the image below.
  struct Piece {
    std::uint16_t at;
    std::size_t length;
  };
  std::vector<Piece> pieces;
  std::size_t code_size = 0;
  // Where each binding's code went: only looked up by binding, since the
  // order comes from the key tables.
  std::size_t bound = 0;
  for (std::size_t t = 0; t < tables; ++t) {
    for (const KeyNode* node = k.KeyTables[t]; node != nullptr; node = node->next)
      bound += node->binding != nullptr;
  }
  CodeOffsets code_offset(bound);
  pieces.reserve(bound);
  std::vector<std::size_t> entry_count(tables, 0);
  for (std::size_t t = 0; t < tables; ++t) {
    for (const KeyNode* node = k.KeyTables[t]; node != nullptr; node = node->next) {
      if (node->binding == nullptr) continue;
      ++entry_count[t];
      if (!code_offset.Add(node->binding, code_start + code_size)) continue;
      const std::uint16_t at = node->binding->value;
      const std::size_t length = StoredCodeLength(store, at);
      pieces.push_back(Piece{at, length});
      code_size += length;
    }
  }
  if (code_size > kMaxCodeArea) return false;

  const std::size_t entries_start = code_start + code_size;
  std::size_t entries = 0;
  for (std::size_t count : entry_count) entries += count;
  const std::size_t delimiters = entries_start + kKeyEntrySize * entries;
  const std::size_t total = delimiters + kDelimiterPairsSize;
  if (total > kMaxImageSize) return false;

  image.clear();
  image.reserve(total);
  PutWord(image, total);
  PutWord(image, kFormatVersion);
  PutWord(image, delimiters);
  image.insert(image.end(), kWordCharSet.begin(), kWordCharSet.end());
  std::size_t first_entry = entries_start;
  for (std::size_t count : entry_count) {
    PutWord(image, first_entry);
    PutWord(image, count);
    first_entry += kKeyEntrySize * count;
  }
  for (const Piece& piece : pieces) {
    image.insert(image.end(), store.block.begin() + piece.at,
                 store.block.begin() + piece.at + piece.length);
  }
  for (std::size_t t = 0; t < tables; ++t) {
    for (const KeyNode* node = k.KeyTables[t]; node != nullptr; node = node->next) {
      if (node->binding == nullptr) continue;
      PutWord(image, node->key);
      PutWord(image, code_offset.Find(node->binding));
    }
  }
  image.insert(image.end(), kDelimiterPairs.begin(), kDelimiterPairs.end());
  return true;
}

// script: without errors, the whole configuration image goes to the
// driver's output step; with errors, or past the file's limits, the step is
// told there is none.
const char* WriteConfigFile(Compile& c) {
  if (c.diagnostics.ErrorCount != 0) {
    RunOutputStep(c, {});
    return nullptr;
  }
  std::vector<std::uint8_t> image;
  if (!BuildConfigImage(c.keys, c.names.CodeStore, image)) {
    RunOutputStep(c, {});
    return FormatMessage(c.diagnostics, kImageTooLarge);
  }
  return RunOutputStep(c, image);
}

}  // namespace kora

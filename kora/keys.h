// Key codes and the key binding tables.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "keycodes.h"
#include "krb_format.h"
#include "names.h"

namespace kora {

struct Compile;

// Table 0 is the main table; sub-tables are 1 to kMaxTableNumber.
inline constexpr std::size_t kKeyTableCount = 100;
inline constexpr std::uint8_t kMaxTableNumber = kKeyTableCount - 1;

struct KeyNode {
  std::uint16_t key = 0;
  std::uint8_t SubTable = 0;  // the table this key opens; 0 = none
  Symbol* binding = nullptr;  // a Code symbol; none until bound
  KeyNode* next = nullptr;    // next node of the same table
};

struct KeyState {
  std::uint8_t ModifierMask = 0;
  std::array<KeyNode*, kKeyTableCount> KeyTables{};  // chain heads, newest node first
  std::deque<KeyNode> nodes;                         // every KeyNode; a deque keeps them in place
  std::uint8_t LastTableNumber = 0;
  std::uint8_t CurrentTable = 0;
  KeyNode* CurrentKeyNode = nullptr;
  std::array<KeyNode*, 2> ExtraForms{};  // further nodes that get the assignment's binding
  // The assignment being compiled has failed at a key step: its later steps
  // and its end stay silent and change no table.
  bool AssignmentDead = false;
  // The last key step gave the letter forms of a "^" or "@" key.
  bool FormsGiven = false;
};

// The key code of the shifted token with the modifiers written before it
// (ModifierMask is cleared); 0 when the token names no key.
std::uint16_t KeyCodeOfToken(Compile& c);

// The node of a key in CurrentTable, entering it when it is a prefix, or
// a new node; none when the key is already bound.
KeyNode* FindOrAddKey(Compile& c, std::uint16_t code);

// Gives CurrentKeyNode a new sub-table and makes it CurrentTable.
void OpenSubTable(Compile& c);

// The next key of a sequence, in the sub-table of CurrentKeyNode.
const char* AddNextKey(Compile& c, std::uint16_t code);

}  // namespace kora

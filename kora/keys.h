// SPDX-License-Identifier: MIT
// The key binding tables and the state of the key steps; the key codes
// themselves are format/keycodes.h's.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "format/keycodes.h"
#include "format/krb_layout.h"
#include "names.h"

namespace kora {

// The key messages other programs recognise in the compiler's reports.
inline constexpr char kInvalidKey[] = "Invalid key.";
inline constexpr char kKeyRedefinition[] = "Redefinition of key.";

struct Compile;

// Table 0 is the main table; sub-tables are 1 to kMaxTableNumber.
inline constexpr std::size_t kKeyTableCount = kMaxTables;
inline constexpr std::uint8_t kMaxTableNumber = kKeyTableCount - 1;

struct KeyNode {
  std::uint16_t key = 0;
  std::uint8_t sub_table = 0;  // the table this key opens; 0 = none
  Symbol* binding = nullptr;   // a Code symbol; none until bound
  KeyNode* next = nullptr;     // next node of the same table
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
  bool assignment_dead = false;
  // The last key step gave the letter forms of a "^" or "@" key.
  bool forms_given = false;
};

}  // namespace kora

// SPDX-License-Identifier: MIT
#include "keys.h"

#include <string_view>

#include "actions.h"
#include "codegen.h"
#include "compile.h"
#include "diagnostics.h"
#include "names.h"
#include "parser.h"

namespace kora {

namespace {

constexpr char kNothingDefined[] = "Nothing defined";
constexpr char kTooManyTables[] = "Too many key tables.";
constexpr char kFormsLast[] = "Key forms must end the key sequence.";

// The key code of the shifted token with the modifiers written before it
// (ModifierMask is cleared); 0 when the token names no key.
std::uint16_t KeyCodeOfToken(Compile& c) {
  const std::uint8_t mask = c.keys.ModifierMask;
  c.keys.ModifierMask = 0;
  return KeyCodeOfText(ShiftedText(c), mask);
}

// The node of a key in CurrentTable, entering it when it is a prefix, or
// a new node; none when the key is already bound.
KeyNode* FindOrAddKey(KeyState& k, std::uint16_t code) {
  KeyNode*& head = k.KeyTables[k.CurrentTable];
  for (KeyNode* node = head; node != nullptr; node = node->next) {
    if (node->key != code) continue;
    if (node->sub_table == 0) return nullptr;
    k.CurrentTable = node->sub_table;
    k.CurrentKeyNode = node;
    return node;
  }
  KeyNode& node = k.nodes.emplace_back();
  node.key = code;
  node.next = head;
  head = &node;
  k.CurrentKeyNode = &node;
  return &node;
}

// Gives CurrentKeyNode a new sub-table and makes it CurrentTable.
void OpenSubTable(Compile& c) {
  KeyState& k = c.keys;
  const std::uint8_t n = ++k.LastTableNumber;
  const std::uint8_t reference[2] = {kSubTableRef, n};
  Symbol* binding =
      NewCodeBinding(c.names, AppendCode(c.names, OutOfMemoryStop(c), reference, sizeof reference));
  k.CurrentTable = n;
  k.CurrentKeyNode->sub_table = n;
  k.CurrentKeyNode->binding = binding;
}

// The next key of a sequence, in the sub-table of CurrentKeyNode.
const char* AddNextKey(Compile& c, std::uint16_t code) {
  KeyState& k = c.keys;
  if (k.CurrentKeyNode->sub_table == 0) {
    if (k.LastTableNumber == kMaxTableNumber) return FormatMessage(c.diagnostics, kTooManyTables);
    OpenSubTable(c);
  }
  if (FindOrAddKey(c.keys, code) == nullptr) return FormatMessage(c.diagnostics, kKeyRedefinition);
  return nullptr;
}

const char* Failed(Compile& c, const char* message) {
  c.keys.assignment_dead = true;
  return FormatMessage(c.diagnostics, message);
}

// A step's message also ends the assignment.
const char* Checked(Compile& c, const char* message) {
  if (message != nullptr) c.keys.assignment_dead = true;
  return message;
}

// What every key step after the first settles before its own key: a dead
// assignment (or one without a key to continue from) stays silent, and
// letter forms must be the last step. True when the step goes on.
bool FurtherStepGoesOn(Compile& c, const char*& message) {
  KeyState& k = c.keys;
  message = nullptr;
  if (k.assignment_dead || k.CurrentKeyNode == nullptr) {
    k.assignment_dead = true;
    return false;
  }
  if (k.forms_given) {
    message = Failed(c, kFormsLast);
    return false;
  }
  k.ExtraForms = {};
  return true;
}

// A further key of a sequence, from the token with its modifiers.
const char* PlainFurtherKey(Compile& c) {
  const std::uint16_t code = KeyCodeOfToken(c);
  const char* message;
  if (!FurtherStepGoesOn(c, message)) return message;
  if (code == 0) return Failed(c, kInvalidKey);
  return Checked(c, AddNextKey(c, code));
}

// The forms of a letter key written after "^" or "@", all keys of the
// sub-table that follows the previous key; every form but the last goes
// into an ExtraForms slot.
const char* LetterForms(Compile& c, const std::uint16_t* forms, std::size_t count) {
  KeyState& k = c.keys;
  const std::string_view text = ShiftedText(c);
  if (text.size() != 1 || !IsKeyLetter(static_cast<unsigned char>(text[0])))
    return PlainFurtherKey(c);
  k.ModifierMask = 0;  // the forms are fixed: modifiers before the letter do not count
  const char* message;
  if (!FurtherStepGoesOn(c, message)) return message;
  k.forms_given = true;
  const std::uint16_t letter = static_cast<unsigned char>(text[0]) & 31;
  KeyNode* previous = k.CurrentKeyNode;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      k.ExtraForms[i - 1] = k.CurrentKeyNode;
      k.CurrentKeyNode = previous;
      k.CurrentTable = previous->sub_table;
    }
    if (const char* failure = AddNextKey(c, letter | forms[i])) return Checked(c, failure);
  }
  return nullptr;
}

}  // namespace

// key sequence = key specifier: the first key, in the main table.
const char* BeginKeySequence(Compile& c) {
  KeyState& k = c.keys;
  k.assignment_dead = false;
  k.forms_given = false;
  k.ExtraForms = {};
  const std::uint16_t code = KeyCodeOfToken(c);
  if (code == 0) return Failed(c, kInvalidKey);
  k.CurrentTable = 0;
  if (FindOrAddKey(c.keys, code) == nullptr) return Failed(c, kKeyRedefinition);
  return nullptr;
}

// key sequence "+" key specifier.
const char* AddSequenceKey(Compile& c) { return PlainFurtherKey(c); }

// key sequence "+" "^" letter: the Ctrl, upper-case and lower-case forms.
const char* AddSequenceKeyAllForms(Compile& c) {
  static constexpr std::uint16_t kForms[] = {0, 64, 96};
  return LetterForms(c, kForms, 3);
}

// key sequence "+" "@" letter: the upper-case and lower-case forms.
const char* AddSequenceKeyEitherCase(Compile& c) {
  static constexpr std::uint16_t kForms[] = {64, 96};
  return LetterForms(c, kForms, 2);
}

// key specifier = key without modifiers.
const char* ClearModifiers(Compile& c) {
  c.keys.ModifierMask = 0;
  return nullptr;
}

const char* AddCtrlModifier(Compile& c) {
  c.keys.ModifierMask |= kCtrlModifier;
  return nullptr;
}

const char* AddAltModifier(Compile& c) {
  c.keys.ModifierMask |= kAltModifier;
  return nullptr;
}

const char* AddShiftModifier(Compile& c) {
  c.keys.ModifierMask |= kShiftModifier;
  return nullptr;
}

// key assignment: binds the last key (and the ExtraForms) to the compiled
// commands; a prefix key cannot also be bound, or its sequences would be
// lost.
const char* EndKeyAssignment(Compile& c) {
  KeyState& k = c.keys;
  const auto close = [&] {
    ClearCommandList(c.code);
    k.ExtraForms = {};
  };
  if (k.assignment_dead || k.CurrentKeyNode == nullptr) {
    close();
    return nullptr;
  }
  if (c.code.CommandList.used == 0) {
    close();
    return FormatMessage(c.diagnostics, kNothingDefined);
  }
  bool prefix = k.CurrentKeyNode->sub_table != 0;
  for (const KeyNode* form : k.ExtraForms)
    prefix = prefix || (form != nullptr && form->sub_table != 0);
  if (prefix) {
    close();
    return FormatMessage(c.diagnostics, kKeyRedefinition);
  }
  Symbol* binding = NewCodeBinding(c.names, StoreCommandList(c));
  k.CurrentKeyNode->binding = binding;
  for (KeyNode* form : k.ExtraForms) {
    if (form != nullptr) form->binding = binding;
  }
  k.ExtraForms = {};
  return nullptr;
}

}  // namespace kora

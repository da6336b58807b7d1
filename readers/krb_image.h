// SPDX-License-Identifier: MIT
// Reading a configuration file back: every check of its layout, and the
// bindings it holds as a script that compiles to the same bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "format/keycodes.h"

namespace krbdump {

// One call of a binding's code.
struct Call {
  enum class Param { None, Number, String };
  std::string name;
  Param param = Param::None;
  std::uint32_t number = 0;
  std::string text;
};

struct KeyEntry {
  std::uint16_t key = 0;
  std::uint16_t code = 0;  // file offset of the key's code
  int sub_table = -1;      // the table the key leads to, for a prefix key
};

struct Image {
  std::vector<std::vector<KeyEntry>> tables;  // each in file (chain) order
  std::vector<std::vector<Call>> codes;       // by file offset; prefix keys have none
  std::vector<int> code_index;                // file offset -> index into codes, or -1
  // The prefix key that leads to each table: its table and entry; -1 and -1
  // for the main table.
  std::vector<std::pair<int, int>> prefix_of;
};

struct Fault {
  std::size_t offset = 0;
  std::string what;
};

// The most bytes of a file worth reading: one more than the largest file
// the compiler writes, so that ReadImage can tell a larger file (or an
// endless device) from the largest and refuse it.
extern const std::size_t kReadLimit;

// Checks the whole file and reads its tables and codes; false with the
// first fault found.
bool ReadImage(const std::vector<std::uint8_t>& bytes, Image& image, Fault& fault);

// One key assignment of the file: the keys of its sequence and their code.
struct Binding {
  std::vector<std::uint16_t> keys;  // the key codes along the sequence, table 0 first
  int table = 0;                    // the table of the last key
  int index = 0;                    // its entry there; for letter forms the lower-case one
  int forms = 1;                    // 3 for a "^" step, 2 for "@", else 1
  const std::vector<Call>* calls = nullptr;
  std::string sequence;  // as a script writes it; empty when a key cannot be written
  std::vector<std::uint16_t> unwritable;  // the keys that no script can write
  // The names its calls give that are no built-in command's: the compiler
  // never writes them, and a script that calls them does not compile.
  std::vector<std::string> foreign;
  // The assignment, or a comment holding it when a key cannot be written or
  // a call is foreign.
  std::string line;
};

// Every binding, in an order that makes the compiler lay the file out
// again as it is.
std::vector<Binding> Bindings(const Image& image);

// The bindings as script text, one key assignment per line. The codes of
// keys that no script can write are added to `lost`, the names of calls
// that are no built-in command to `foreign`; their bindings are left as
// comments.
std::string DumpScript(const Image& image, std::vector<std::uint16_t>* lost = nullptr,
                       std::vector<std::string>* foreign = nullptr);

// The comment line that opens a dump: the file's name and its counts of
// tables and bindings, so even a file without bindings gives a script.
std::string Heading(const std::string& name, const Image& image);

// How a key code is written in a script ("CTRL-k", "F1", "home"), or an
// empty text for a code no script can write.
std::string SpellKey(std::uint16_t code);

// ORDER: every set of modifiers, none first, then one, two and three, so a
// code gets the simplest of its spellings and the plain keys are drawn first.
inline constexpr std::uint8_t kModifierSets[8] = {
    0,
    kora::kCtrlModifier,
    kora::kAltModifier,
    kora::kShiftModifier,
    kora::kCtrlModifier | kora::kAltModifier,
    kora::kCtrlModifier | kora::kShiftModifier,
    kora::kAltModifier | kora::kShiftModifier,
    kora::kCtrlModifier | kora::kAltModifier | kora::kShiftModifier};

// "CTRL-ALT-" and the like for a modifier mask.
std::string ModifierPrefix(std::uint8_t mask);

// Every key token a script can write: named keys, function keys, letters,
// digits and the characters that are keys.
const std::vector<std::string>& KeyTokens();

// A call, and a binding's whole code, as a script writes them.
std::string CallText(const Call& call);
std::string CommandText(const std::vector<Call>& calls);

}  // namespace krbdump

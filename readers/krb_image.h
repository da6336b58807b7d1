// Reading a configuration file back: every check of its layout, and the
// bindings it holds as a script that compiles to the same bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
};

struct Fault {
  std::size_t offset = 0;
  std::string what;
};

// Checks the whole file and reads its tables and codes; false with the
// first fault found.
bool ReadImage(const std::vector<std::uint8_t>& bytes, Image& image, Fault& fault);

// The bindings as script text, one key assignment per line, in an order
// that makes the compiler lay the file out again as it is.
std::string DumpScript(const Image& image);

// How a key code is written in a script ("CTRL-k", "F1", "home"), or an
// empty text for a code no script can write.
std::string SpellKey(std::uint16_t code);

}  // namespace krbdump

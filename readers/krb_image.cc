// SPDX-License-Identifier: MIT
#include "krb_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <type_traits>

#include "common/ascii.h"
#include "common/printable.h"
#include "format/command_names.h"
#include "format/keycodes.h"
#include "format/krb_layout.h"
#include "format/script_syntax.h"

namespace krbdump {

namespace {

using kora::kDelimiterPairs;
using kora::kWordCharSet;

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

bool IsIdentifier(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](unsigned char ch) { return common::IsAsciiLetter(ch) || ch == '_'; };
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  for (char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!letter(byte) && !common::IsAsciiDigit(byte)) return false;
  }
  for (std::string_view keyword : kora::kKeywords) {
    if (common::SameIgnoringCase(keyword, name)) return false;
  }
  return true;
}

struct Reader {
  const std::vector<std::uint8_t>& bytes;
  Fault& fault;

  unsigned Word(std::size_t at) const {
    return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
  }
  bool Fail(std::size_t offset, std::string what) {
    fault.offset = offset;
    fault.what = std::move(what);
    return false;
  }

  // code = call* OpEnd;  call = OpSmallNumber(0) name OpCallEnd
  //                           | param OpSmallNumber(1) name OpCallEnd OpCallEnd
  bool ReadCalls(std::size_t start, std::size_t end, std::vector<Call>& calls) {
    std::size_t at = start;
    auto need = [&](std::size_t count) { return at + count <= end; };
    for (;;) {
      if (!need(1)) return Fail(start, "code has no end byte within the code area");
      std::uint8_t first = bytes[at];
      if (first == kora::kOpEnd) break;
      Call call;
      std::size_t item = at;
      if (first == kora::kOpSmallNumber && need(2) && bytes[at + 1] == kora::kOpCommandName) {
        ++at;
      } else {
        if (first > kora::kOpSmallNumber && first < kora::kOpNumber) {
          call.param = Call::Param::Number;
          call.number = first - kora::kOpSmallNumber;
          ++at;
        } else if (first == kora::kOpSmallNumber) {
          call.param = Call::Param::Number;
          ++at;
        } else if (first == kora::kOpNumber) {
          if (!need(5)) return Fail(item, "number cut short by the end of the code area");
          call.param = Call::Param::Number;
          call.number = bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 |
                        static_cast<std::uint32_t>(bytes[at + 4]) << 24;
          if (call.number > 0xFFFF)
            return Fail(item, "number " + std::to_string(call.number) + " is larger than 65535");
          at += 5;
        } else if (first == kora::kOpString) {
          std::size_t length = kora::CodeItemLength(&bytes[at], end - at);
          if (bytes[at + length - 1] != 0 || length < 2)
            return Fail(item, "string without its terminating zero");
          call.param = Call::Param::String;
          call.text.assign(bytes.begin() + static_cast<long>(at + 1),
                           bytes.begin() + static_cast<long>(at + length - 1));
          at += length;
        } else {
          return Fail(item, "byte " + Hex(first) + " begins no command call");
        }
        if (!need(1) || bytes[at] != kora::kOpSmallNumber + 1) {
          return Fail(at, "parameter not followed by the parameter count 1");
        }
        ++at;
      }
      if (!need(1) || bytes[at] != kora::kOpCommandName) return Fail(at, "command name expected");
      std::size_t length = kora::CodeItemLength(&bytes[at], end - at);
      if (bytes[at + length - 1] != 0 || length < 2)
        return Fail(at, "command name without its terminating zero");
      call.name.assign(bytes.begin() + static_cast<long>(at + 1),
                       bytes.begin() + static_cast<long>(at + length - 1));
      if (!IsIdentifier(call.name))
        return Fail(at, "command name '" + call.name + "' cannot be written in a script");
      at += length;
      int closings = call.param == Call::Param::None ? 1 : 2;
      for (int i = 0; i < closings; ++i) {
        if (!need(1) || bytes[at] != kora::kOpCallEnd)
          return Fail(at, "call not closed by " + Hex(kora::kOpCallEnd));
        ++at;
      }
      calls.push_back(std::move(call));
    }
    if (calls.empty()) return Fail(start, "code holds no command call");
    return true;
  }
};

}  // namespace

const std::size_t kReadLimit = kora::kMaxImageSize + 1;

namespace {

// Where the parts of a file lie, as its header and directory give them.
struct Layout {
  std::size_t size = 0;
  std::size_t delimiters = 0;   // the delimiter table, the file's last bytes
  std::size_t entries = 0;      // the first key entry
  std::size_t entry_count = 0;  // key entries from there to the delimiters
  std::size_t code_start = 0;   // the code area, from the directory's end to the entries
  std::size_t tables = 0;
};

// The header: the file's size, its format, the delimiter table's place and
// the two fixed tables.
bool CheckHeader(Reader& r, Layout& layout) {
  const std::vector<std::uint8_t>& bytes = r.bytes;
  const std::size_t size = bytes.size();
  constexpr std::size_t kSmallest =
      kora::kHeaderSize + kora::kDirectoryEntrySize + kora::kDelimiterPairsSize;
  if (size < kSmallest)
    return r.Fail(0, "file of " + std::to_string(size) + " bytes is too short (at least " +
                         std::to_string(kSmallest) + ")");
  if (size > kora::kMaxImageSize)
    return r.Fail(kora::kMaxImageSize, "file is larger than 65535 bytes");
  if (r.Word(0) != size)
    return r.Fail(0, "header gives the size " + std::to_string(r.Word(0)) + ", the file has " +
                         std::to_string(size) + " bytes");
  if (r.Word(2) != kora::kFormatVersion)
    return r.Fail(2, "format number " + std::to_string(r.Word(2)) + ", not 1");
  const std::size_t delimiters = size - kora::kDelimiterPairsSize;
  if (r.Word(4) != delimiters)
    return r.Fail(4, "delimiter table at " + std::to_string(r.Word(4)) + ", not at " +
                         std::to_string(delimiters));
  for (std::size_t i = 0; i < kWordCharSet.size(); ++i) {
    if (bytes[kora::kWordCharSetOffset + i] != kWordCharSet[i])
      return r.Fail(kora::kWordCharSetOffset + i, "word character set differs");
  }
  for (std::size_t i = 0; i < kDelimiterPairs.size(); ++i) {
    if (bytes[delimiters + i] != kDelimiterPairs[i])
      return r.Fail(delimiters + i, "delimiter table differs");
  }
  layout.size = size;
  layout.delimiters = delimiters;
  return true;
}

// The key entries run from the first table's start to the delimiters; the
// code area ends where they begin and starts right after the directory,
// which is where the first code laid out lies.
bool FindAreas(Reader& r, Layout& layout) {
  const std::size_t entries = r.Word(kora::kHeaderSize);
  if (entries < kora::kHeaderSize + kora::kDirectoryEntrySize || entries > layout.delimiters ||
      (layout.delimiters - entries) % kora::kKeyEntrySize != 0) {
    return r.Fail(kora::kHeaderSize, "key entries start at " + std::to_string(entries) +
                                         ", outside the file's layout");
  }
  const std::size_t entry_count = (layout.delimiters - entries) / kora::kKeyEntrySize;
  std::size_t code_start = entries;
  for (std::size_t i = 0; i < entry_count; ++i)
    code_start = std::min<std::size_t>(code_start, r.Word(entries + 4 * i + 2));
  if (code_start < kora::kHeaderSize + kora::kDirectoryEntrySize ||
      (code_start - kora::kHeaderSize) % kora::kDirectoryEntrySize != 0) {
    return r.Fail(
        entry_count > 0 ? entries + 2 : kora::kHeaderSize,
        "code area start " + std::to_string(code_start) + " does not follow a table directory");
  }
  const std::size_t tables = (code_start - kora::kHeaderSize) / kora::kDirectoryEntrySize;
  if (tables > static_cast<std::size_t>(kora::kMaxTables))
    return r.Fail(kora::kHeaderSize, std::to_string(tables) + " tables, more than " +
                                         std::to_string(kora::kMaxTables));
  layout.entries = entries;
  layout.entry_count = entry_count;
  layout.code_start = code_start;
  layout.tables = tables;
  return true;
}

// One key entry of table `t` at `at`: a key not yet in the table, and a code
// in the code area that is a sub-table reference or calls, read once for
// all the keys that share it.
bool ReadEntry(Reader& r, const Layout& layout, std::size_t t, std::size_t at, Image& image) {
  const std::vector<std::uint8_t>& bytes = r.bytes;
  KeyEntry entry;
  entry.key = static_cast<std::uint16_t>(r.Word(at));
  entry.code = static_cast<std::uint16_t>(r.Word(at + 2));
  for (const KeyEntry& other : image.tables[t]) {
    if (other.key == entry.key)
      return r.Fail(
          at, "key " + std::to_string(entry.key) + " appears twice in table " + std::to_string(t));
  }
  if (entry.code < layout.code_start || entry.code >= layout.entries)
    return r.Fail(at + 2,
                  "code offset " + std::to_string(entry.code) + " lies outside the code area");
  if (bytes[entry.code] == kora::kSubTableRef) {
    if (entry.code + 2u > layout.entries)
      return r.Fail(entry.code, "sub-table reference cut short");
    entry.sub_table = bytes[entry.code + 1];
    if (entry.sub_table == 0 || static_cast<std::size_t>(entry.sub_table) >= layout.tables) {
      return r.Fail(entry.code + 1, "sub-table reference names table " +
                                        std::to_string(entry.sub_table) + " of " +
                                        std::to_string(layout.tables));
    }
  } else if (image.code_index[entry.code] < 0) {
    std::vector<Call> calls;
    if (!r.ReadCalls(entry.code, layout.entries, calls)) return false;
    image.code_index[entry.code] = static_cast<int>(image.codes.size());
    image.codes.push_back(std::move(calls));
  }
  image.tables[t].push_back(entry);
  return true;
}

// The directory: each table's entries follow the one before's, and
// together they are all the entries the file holds.
bool ReadTables(Reader& r, const Layout& layout, Image& image) {
  image.tables.resize(layout.tables);
  image.code_index.assign(layout.size, -1);
  std::size_t listed = 0;
  for (std::size_t t = 0; t < layout.tables; ++t) {
    const std::size_t directory = kora::kHeaderSize + kora::kDirectoryEntrySize * t;
    const std::size_t first = layout.entries + kora::kKeyEntrySize * listed;
    if (r.Word(directory) != first) {
      return r.Fail(directory, "table " + std::to_string(t) + " starts at " +
                                   std::to_string(r.Word(directory)) + ", its entries begin at " +
                                   std::to_string(first));
    }
    const std::size_t count = r.Word(directory + 2);
    if (listed + count > layout.entry_count)
      return r.Fail(directory + 2,
                    "table " + std::to_string(t) + " counts more entries than the file holds");
    for (std::size_t i = 0; i < count; ++i) {
      if (!ReadEntry(r, layout, t, first + kora::kKeyEntrySize * i, image)) return false;
    }
    listed += count;
  }
  if (listed != layout.entry_count)
    return r.Fail(kora::kHeaderSize, "directory lists " + std::to_string(listed) +
                                         " entries, the file holds " +
                                         std::to_string(layout.entry_count));
  return true;
}

// Every table but the main one is reached from exactly one prefix key.
bool LinkSubTables(Reader& r, Image& image) {
  const std::size_t tables = image.tables.size();
  std::vector<int> reached(tables, 0);
  reached[0] = 1;
  image.prefix_of.assign(tables, {-1, -1});
  std::vector<std::size_t> walk{0};
  while (!walk.empty()) {
    std::size_t t = walk.back();
    walk.pop_back();
    for (std::size_t i = 0; i < image.tables[t].size(); ++i) {
      const KeyEntry& entry = image.tables[t][i];
      if (entry.sub_table < 0) continue;
      if (reached[static_cast<std::size_t>(entry.sub_table)]++) {
        return r.Fail(entry.code + 1, "table " + std::to_string(entry.sub_table) +
                                          " is reached twice or in a cycle");
      }
      image.prefix_of[static_cast<std::size_t>(entry.sub_table)] = {static_cast<int>(t),
                                                                    static_cast<int>(i)};
      walk.push_back(static_cast<std::size_t>(entry.sub_table));
    }
  }
  for (std::size_t t = 0; t < tables; ++t) {
    if (!reached[t])
      return r.Fail(kora::kHeaderSize + kora::kDirectoryEntrySize * t,
                    "table " + std::to_string(t) + " is not reached from the main table");
  }
  return true;
}

}  // namespace

bool ReadImage(const std::vector<std::uint8_t>& bytes, Image& image, Fault& fault) {
  Reader r{bytes, fault};
  Layout layout;
  if (!CheckHeader(r, layout) || !FindAreas(r, layout)) return false;
  image = Image{};
  return ReadTables(r, layout, image) && LinkSubTables(r, image);
}

std::string ModifierPrefix(std::uint8_t mask) {
  std::string prefix;
  if (mask & kora::kCtrlModifier) prefix += "CTRL-";
  if (mask & kora::kAltModifier) prefix += "ALT-";
  if (mask & kora::kShiftModifier) prefix += "SHIFT-";
  return prefix;
}

const std::vector<std::string>& KeyTokens() {
  static const std::vector<std::string> tokens = [] {
    std::vector<std::string> list = kora::KeyNameWords();
    for (char ch = 'a'; ch <= 'z'; ++ch) list.emplace_back(1, ch);
    for (char ch = 'A'; ch <= 'Z'; ++ch) list.emplace_back(1, ch);
    for (char ch = '0'; ch <= '9'; ++ch) list.emplace_back(1, ch);
    // "_" is an identifier of one character; the rest are the characters
    // the lexer delivers as key terminals of their own.
    list.emplace_back("_");
    for (char ch : kora::kKeyCharacters) list.emplace_back(1, ch);
    return list;
  }();
  return tokens;
}

namespace {

// The spelling of every key code a script can write, found by running the
// compiler's own key rules over every key token and modifier set; the first
// spelling found for a code wins.
const std::vector<std::string>& KeySpellings() {
  static const std::vector<std::string> spellings = [] {
    std::vector<std::string> table(65536);
    for (std::uint8_t mask : kModifierSets) {
      for (const std::string& token : KeyTokens()) {
        std::uint16_t code = kora::KeyCodeOfText(token, mask);
        if (code != 0 && table[code].empty()) table[code] = ModifierPrefix(mask) + token;
      }
    }
    return table;
  }();
  return spellings;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    if (ch == '"') {
      out += "\\\"";
    } else if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
      out += static_cast<char>(ch);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", ch);
      out += escape;
    }
  }
  return out + "\"";
}

// Text for inside a comment: no "*/" to end it early and no control
// character (a byte 26 would end the script).
std::string CommentSafe(std::string_view text) {
  std::string out;
  for (unsigned char ch : text) {
    if (ch == '/' && !out.empty() && out.back() == '*') out += ' ';
    out += ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch);
  }
  return out;
}

// The names of a binding's calls that are no built-in command, each once.
std::vector<std::string> ForeignCommands(const std::vector<Call>& calls) {
  std::vector<std::string> foreign;
  for (const Call& call : calls) {
    if (!kora::IsCommandName(call.name) &&
        std::find(foreign.begin(), foreign.end(), call.name) == foreign.end())
      foreign.push_back(call.name);
  }
  return foreign;
}

// "A, B" of numbers or names.
template <typename Item>
std::string Listed(const std::vector<Item>& items) {
  std::string text;
  for (const Item& item : items) {
    text += text.empty() ? "" : ", ";
    if constexpr (std::is_same_v<Item, std::string>) {
      text += item;
    } else {
      text += std::to_string(item);
    }
  }
  return text;
}

// A binding's line: its assignment, or, when a script could not give the
// same binding, a comment that says why and holds the assignment.
std::string BindingLine(const Binding& b, const std::string& assignment) {
  std::string why;
  if (!b.unwritable.empty())
    why = "key code " + Listed(b.unwritable) + " cannot be written in a script";
  if (!b.foreign.empty()) {
    why += why.empty() ? "" : "; ";
    why += b.foreign.size() == 1 ? "command " + b.foreign[0] + " is no built-in command"
                                 : "commands " + Listed(b.foreign) + " are no built-in commands";
  }
  if (why.empty()) return assignment;
  return "/* " + why + ": " + CommentSafe(assignment) + " */";
}

// A key's place: its table and its position in that table's chain.
struct Node {
  int table;
  int index;
};

const std::vector<KeyEntry>& TableOf(const Image& image, int table) {
  return image.tables[static_cast<std::size_t>(table)];
}

const KeyEntry& EntryAt(const Image& image, Node n) {
  return TableOf(image, n.table)[static_cast<std::size_t>(n.index)];
}

// The letter forms that one "^" or "@" step binds: consecutive entries of a
// sub-table, newest first, sharing one code.
int FormGroupSize(const Image& image, int table, int index) {
  if (table == 0) return 1;
  const std::vector<KeyEntry>& keys = TableOf(image, table);
  auto same = [&](int count) {
    if (index + count > static_cast<int>(keys.size())) return false;
    for (int i = 1; i < count; ++i) {
      const KeyEntry& k = keys[static_cast<std::size_t>(index + i)];
      if (k.sub_table >= 0 || k.code != keys[static_cast<std::size_t>(index)].code) return false;
    }
    return keys[static_cast<std::size_t>(index)].sub_table < 0;
  };
  auto key = [&](int i) { return keys[static_cast<std::size_t>(index + i)].key; };
  std::uint16_t lower = key(0);
  if (lower < 'a' || lower > 'z') return 1;
  if (same(3) && key(1) == (lower & ~32) && key(2) == (lower & 31)) return 3;
  if (same(2) && key(1) == (lower & ~32)) return 2;
  return 1;
}

}  // namespace

std::string SpellKey(std::uint16_t code) { return KeySpellings()[code]; }

std::string CallText(const Call& call) {
  switch (call.param) {
    case Call::Param::Number:
      return call.name + "(" + std::to_string(call.number) + ")";
    case Call::Param::String:
      return call.name + "(" + Quote(call.text) + ")";
    default:
      return call.name;
  }
}

std::string CommandText(const std::vector<Call>& calls) {
  if (calls.size() == 1) return CallText(calls[0]);
  std::string text = "BEGIN ";
  for (std::size_t i = 0; i < calls.size(); ++i) text += (i ? "; " : "") + CallText(calls[i]);
  return text + " END";
}

namespace {

// The keys of the sequence that ends at `leaf`, table 0 first: the prefix
// keys that lead to the leaf's table, then the leaf.
std::vector<Node> PathTo(const Image& image, Node leaf) {
  std::vector<Node> path{leaf};
  for (;;) {
    const auto& [table, index] = image.prefix_of[static_cast<std::size_t>(path.back().table)];
    if (table < 0) break;
    path.push_back(Node{table, index});
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// The sequence as a script writes it, with <n> for a key that cannot be
// written; the last key is a "^" or "@" step when `group` is 3 or 2. The
// keys' codes go to b.keys, those no script can write to b.unwritable.
std::string WriteSequence(const Image& image, const std::vector<Node>& path, int group,
                          Binding& b) {
  std::string written;
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::uint16_t code = EntryAt(image, path[i]).key;
    b.keys.push_back(code);
    std::string key;
    if (i + 1 == path.size() && group > 1) {
      key = std::string(group == 3 ? "^ " : "@ ") + static_cast<char>(code);
    } else {
      key = SpellKey(code);
      // After "+", a lone "^" or "@" would be taken for the forms prefix.
      if (i > 0 && (key == "^" || key == "@")) key = key + " " + key;
      if (key.empty()) {
        if (b.unwritable.empty() || b.unwritable.back() != code) b.unwritable.push_back(code);
        key = "<" + std::to_string(code) + ">";
      }
    }
    written += (i ? " + " : "") + key;
  }
  return written;
}

// The binding of the key at `leaf`, the first of the `group` letter forms
// that one step binds: its assignment, or a comment holding it when a key
// cannot be written.
Binding MakeBinding(const Image& image, Node leaf, int group) {
  Binding b;
  b.table = leaf.table;
  b.index = leaf.index;
  b.forms = group;
  b.calls = &image.codes[static_cast<std::size_t>(image.code_index[EntryAt(image, leaf).code])];
  const std::string written = WriteSequence(image, PathTo(image, leaf), group, b);
  const std::string assignment = written + " : " + CommandText(*b.calls) + ";";
  if (b.unwritable.empty()) b.sequence = written;
  b.foreign = ForeignCommands(*b.calls);
  b.line = BindingLine(b, assignment);
  return b;
}

// One assignment: the key it binds (the first of its letter forms) and the
// number of forms.
struct Assignment {
  Node leaf;
  int group;
};

// Assignments in the order that creates every table's keys oldest first
// and opens the sub-tables in the order of their numbers, so the compiler
// lays the tables out as they are in the image.
class CreationOrder {
 public:
  explicit CreationOrder(const Image& image) : image_(image), made_(image.tables.size(), 0) {
    for (const std::vector<KeyEntry>& keys : image.tables) done_.emplace_back(keys.size(), false);
  }

  // The next assignment, or none when no table's oldest key not yet made
  // can be made next.
  std::optional<Assignment> Next() {
    for (int t = 0; t < opened_; ++t) {
      if (OldestNew(t) < 0) continue;
      if (std::optional<Creation> creation = Follow(t)) return Take(*creation);
    }
    return std::nullopt;
  }

  bool Done(Node n) const {
    return done_[static_cast<std::size_t>(n.table)][static_cast<std::size_t>(n.index)];
  }

 private:
  // The keys one assignment creates, the tables open after it and its
  // number of letter forms.
  struct Creation {
    std::vector<Node> keys;
    int opened;
    int group = 1;
  };

  int OldestNew(int t) const {
    return static_cast<int>(TableOf(image_, t).size()) - 1 - made_[static_cast<std::size_t>(t)];
  }

  // Follows the keys that the assignment of table t's oldest new key would
  // create: each new prefix opens the next table, whose first key comes
  // next. None when a prefix leads to another table.
  std::optional<Creation> Follow(int t) const {
    Creation creation{{}, opened_};
    Node n{t, OldestNew(t)};
    for (;;) {
      const KeyEntry& k = EntryAt(image_, n);
      if (k.sub_table < 0) {
        // The oldest form of a "^" or "@" step is its Ctrl or upper-case form.
        for (int g : {3, 2}) {
          if (n.index - g + 1 >= 0 && FormGroupSize(image_, n.table, n.index - g + 1) == g) {
            creation.group = g;
            break;
          }
        }
        creation.keys.push_back(n);
        return creation;
      }
      if (k.sub_table != creation.opened) return std::nullopt;
      creation.keys.push_back(n);
      ++creation.opened;
      n = Node{k.sub_table, static_cast<int>(TableOf(image_, k.sub_table).size()) - 1};
    }
  }

  Assignment Take(const Creation& creation) {
    for (const Node& c : creation.keys) MarkMade(c);
    const Node leaf = creation.keys.back();
    for (int g = 1; g < creation.group; ++g) MarkMade(Node{leaf.table, leaf.index - g});
    opened_ = creation.opened;
    return Assignment{Node{leaf.table, leaf.index - creation.group + 1}, creation.group};
  }

  void MarkMade(Node n) {
    made_[static_cast<std::size_t>(n.table)]++;
    done_[static_cast<std::size_t>(n.table)][static_cast<std::size_t>(n.index)] = true;
  }

  const Image& image_;
  std::vector<int> made_;                // keys of each table created so far
  std::vector<std::vector<bool>> done_;  // by table and entry
  int opened_ = 1;                       // the tables opened so far
};

}  // namespace

std::vector<Binding> Bindings(const Image& image) {
  std::vector<Binding> out;
  CreationOrder order(image);
  while (const std::optional<Assignment> next = order.Next())
    out.push_back(MakeBinding(image, next->leaf, next->group));
  // A layout the compiler would not make: the rest in table order, with the
  // same bindings though not the same bytes.
  for (int t = 0; t < static_cast<int>(image.tables.size()); ++t) {
    const std::vector<KeyEntry>& keys = TableOf(image, t);
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      if (order.Done(Node{t, i}) || keys[static_cast<std::size_t>(i)].sub_table >= 0) continue;
      out.push_back(MakeBinding(image, Node{t, i}, 1));
    }
  }
  return out;
}

std::string DumpScript(const Image& image, std::vector<std::uint16_t>* lost,
                       std::vector<std::string>* foreign) {
  std::string out;
  const auto gather = [](const auto& items, auto* all) {
    if (all == nullptr) return;
    for (const auto& item : items) {
      if (std::find(all->begin(), all->end(), item) == all->end()) all->push_back(item);
    }
  };
  for (const Binding& b : Bindings(image)) {
    out += b.line + "\n";
    gather(b.unwritable, lost);
    gather(b.foreign, foreign);
  }
  return out;
}

std::string Heading(const std::string& name, const Image& image) {
  return "/* " + CommentSafe(common::Printable(name)) + ": " + std::to_string(image.tables.size()) +
         (image.tables.size() == 1 ? " table, " : " tables, ") +
         std::to_string(image.codes.size()) +
         (image.codes.size() == 1 ? " binding */\n" : " bindings */\n");
}

}  // namespace krbdump

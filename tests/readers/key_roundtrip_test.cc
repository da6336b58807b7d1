// SPDX-License-Identifier: MIT
// Every key code the compiler can write comes back from krbdump in a form
// the compiler turns into the same bytes, wherever the key stands: bound in
// the main table or a sub-table, or leading to a sub-table of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "compile_helpers.h"
#include "format/keycodes.h"
#include "krb_image.h"

namespace krbdump {
namespace {

// A key step as a script writes it after "+" (or first), and the codes the
// compiler gives it there.
struct Step {
  std::string text;
  std::set<std::uint16_t> codes;
};

// The key codes of the sub-table that `prefix + step` binds, as compiled;
// none when the compiler rejects the step.
std::set<std::uint16_t> CodesAfterPrefix(const std::string& step) {
  const Bytes bytes = CompileScript("F1 + " + step + " : CursorUp;");
  std::set<std::uint16_t> codes;
  if (bytes.empty()) return codes;
  const Image image = Read(bytes);
  for (const KeyEntry& entry : image.tables.at(1)) codes.insert(entry.key);
  return codes;
}

// The key tokens the compiler accepts: every one-byte token that compiles
// as a key, found by trying each byte, and the named and function keys.
std::vector<std::string> AcceptedKeyTokens() {
  std::vector<std::string> tokens;
  for (int byte = 1; byte < 256; ++byte) {
    const std::string token(1, static_cast<char>(byte));
    if (!CompileScript(token + " : CursorUp;").empty()) tokens.push_back(token);
  }
  for (const kora::KeyName& row : kora::kKeyNameTable) tokens.emplace_back(row.name);
  for (int n = 1; n <= 12; ++n) tokens.push_back("F" + std::to_string(n));
  return tokens;
}

// Scripts that write every step once, each after one of a pool of prefix
// keys (`depth` of them, 0 for the main table) and followed by `tail`
// (" + a" makes the step a prefix key itself). A step goes under the first
// prefix whose table does not yet hold its codes; a script opens at most
// the 99 sub-tables a file can have.
std::vector<std::string> Pack(const std::vector<Step>& steps, int depth, const std::string& tail) {
  std::vector<std::string> pool;
  for (int mask = 0; mask < 8; ++mask) {
    for (int n = 1; n <= 12; ++n)
      pool.push_back(ModifierPrefix(static_cast<std::uint8_t>(mask)) + "F" + std::to_string(n));
  }
  struct Script {
    std::string text;
    std::vector<std::set<std::uint16_t>> tables;  // the codes under each prefix used so far
    int opened = 0;
    int steps = 0;
  };
  std::vector<Script> scripts;
  const int per_prefix = depth;
  const int per_step = tail.empty() ? 0 : 1;
  auto prefix = [&](std::size_t slot) {
    std::string text = depth == 0 ? "" : pool.at(slot) + " + ";
    if (depth == 2) text += "F1 + ";
    return text;
  };
  for (const Step& step : steps) {
    bool placed = false;
    for (Script& script : scripts) {
      // The code area holds about a thousand bindings.
      if (script.opened + per_step > 99 || script.steps == 600) continue;
      std::size_t slot = 0;
      for (; slot < script.tables.size(); ++slot) {
        const std::set<std::uint16_t>& used = script.tables[slot];
        if (std::none_of(step.codes.begin(), step.codes.end(),
                         [&](std::uint16_t code) { return used.count(code) != 0; }))
          break;
      }
      if (slot == script.tables.size()) {
        if (depth == 0 || slot == pool.size() || script.opened + per_prefix + per_step > 99)
          continue;
        script.tables.emplace_back();
        script.opened += per_prefix;
      }
      script.tables[slot].insert(step.codes.begin(), step.codes.end());
      script.opened += per_step;
      ++script.steps;
      script.text += prefix(slot) + step.text + tail + " : CursorUp;\n";
      placed = true;
      break;
    }
    if (!placed) {
      scripts.push_back(Script{
          prefix(0) + step.text + tail + " : CursorUp;\n", {step.codes}, per_prefix + per_step, 1});
    }
  }
  std::vector<std::string> texts;
  for (const Script& script : scripts) texts.push_back(script.text);
  return texts;
}

std::set<std::uint16_t> CodesOf(const std::vector<Step>& steps) {
  std::set<std::uint16_t> codes;
  for (const Step& step : steps) codes.insert(step.codes.begin(), step.codes.end());
  return codes;
}

TEST(KeyRoundTrip, TheReaderKnowsEveryKeyTokenOfTheCompiler) {
  std::vector<std::string> accepted = AcceptedKeyTokens();
  std::vector<std::string> known = KeyTokens();
  known.erase(std::remove(known.begin(), known.end(), "return"),
              known.end());  // the same key as enter
  accepted.erase(std::remove(accepted.begin(), accepted.end(), "return"), accepted.end());
  std::sort(accepted.begin(), accepted.end());
  std::sort(known.begin(), known.end());
  EXPECT_EQ(accepted, known);
}

TEST(KeyRoundTrip, EveryKeyCodeInEveryPlace) {
  // Every key token with every set of modifiers, alone and as the key of a
  // "^" or "@" step.
  std::vector<Step> first, plain, forms;
  std::set<std::uint16_t> all;
  for (const std::string& token : AcceptedKeyTokens()) {
    for (int mask = 0; mask < 8; ++mask) {
      const std::string key = ModifierPrefix(static_cast<std::uint8_t>(mask)) + token;
      // Key code of the step first in a sequence, as the compiler writes it.
      const Bytes alone = CompileScript(key + " : CursorUp;");
      ASSERT_FALSE(alone.empty()) << key;
      const std::uint16_t code = Read(alone).tables.at(0).at(0).key;
      all.insert(code);
      first.push_back(Step{key, {code}});
      // After "+", a lone "^" or "@" would start a forms step.
      if (key != "^" && key != "@") plain.push_back(Step{key, CodesAfterPrefix(key)});
      for (const char* form : {"^ ", "@ "}) {
        Step step{form + key, CodesAfterPrefix(form + key)};
        ASSERT_FALSE(step.codes.empty()) << step.text;
        forms.push_back(step);
      }
    }
  }
  ASSERT_FALSE(plain.empty());
  std::set<std::uint16_t> sub_table_codes = CodesOf(plain);
  EXPECT_TRUE(std::includes(all.begin(), all.end(), sub_table_codes.begin(), sub_table_codes.end()))
      << "a key gives another code after a prefix";
  const std::set<std::uint16_t> form_codes = CodesOf(forms);
  sub_table_codes.insert(form_codes.begin(), form_codes.end());
  EXPECT_EQ(all, sub_table_codes);
  for (std::uint16_t code : all) EXPECT_FALSE(SpellKey(code).empty()) << "key code " << code;

  struct Place {
    const char* what;
    const std::vector<Step>& steps;
    int depth;
    std::string tail;
  } places[] = {
      {"bound in the main table", first, 0, ""},
      {"a prefix in the main table", first, 0, " + a"},
      {"bound in a sub-table", plain, 1, ""},
      {"a prefix in a sub-table", plain, 1, " + a"},
      {"letter forms in a sub-table", forms, 1, ""},
      {"letter forms two prefixes down", forms, 2, ""},
  };
  int scripts = 0;
  for (const Place& place : places) {
    for (const std::string& script : Pack(place.steps, place.depth, place.tail)) {
      SCOPED_TRACE(place.what);
      ExpectRoundTrip(script);
      ++scripts;
    }
  }
  EXPECT_LT(scripts, 200);  // the packing keeps the test quick
}

TEST(KeyRoundTrip, FileWithoutBindings) {
  for (const char* script : {"   \n\t", "/* nothing */", "SCRIPT empty; MACRO m CursorUp END;"}) {
    SCOPED_TRACE(script);
    const Bytes bytes = CompileScript(script);
    ASSERT_EQ(82u, bytes.size());
    const Image image = Read(bytes);
    const std::string dumped = Heading("EMPTY.KRB", image) + DumpScript(image);
    EXPECT_EQ("/* EMPTY.KRB: 1 table, 0 bindings */\n", dumped);
    EXPECT_EQ(bytes, CompileScript(dumped));
  }
}

// A file name that would end the comment or the script early stays inside
// the heading.
TEST(KeyRoundTrip, HeadingHoldsAnyFileName) {
  const Bytes bytes = CompileScript("a : CursorUp;");
  const Image image = Read(bytes);
  struct Case {
    const char* name;
    const char* heading;  // control characters as the messages show them
  };
  const Case cases[] = {
      {"odd*/name\x1A\n.KRB", "/* odd* /name\\032\\012.KRB: 1 table, 1 binding */\n"},
      {"\x1b[2J\x9b\u0085.KRB", "/* \\033[2J\\233\\302\\205.KRB: 1 table, 1 binding */\n"},
      {"a\u202eBRK.exe", "/* a\\342\\200\\256BRK.exe: 1 table, 1 binding */\n"},
  };
  for (const Case& c : cases) {
    const std::string dumped = Heading(c.name, image) + DumpScript(image);
    EXPECT_EQ(std::string(c.heading) + "a : CursorUp;\n", dumped);
    EXPECT_EQ(bytes, CompileScript(dumped));
  }
}

}  // namespace
}  // namespace krbdump

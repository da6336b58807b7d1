// SPDX-License-Identifier: MIT
// Helpers for the tests of the name table, key tables, byte code and
// writer: bytes as hex text, and whole runs of the compiler on files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "format/krb_layout.h"
#include "kora/codegen.h"
#include "kora/compile.h"
#include "kora/diagnostics.h"
#include "kora/driver.h"
#include "support/kora_texts.h"
#include "support/scratch_dir.h"

namespace kora {

// Bytes as two-digit hex numbers separated by blanks: "04 01 43".
inline std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += digits;
  }
  return text;
}
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  return Hex(bytes.data(), bytes.size());
}

// The hex form of a text, for the names and strings inside golden bytes.
inline std::string Ascii(std::string_view text) {
  return Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The code that a key of a table is bound to, as hex; "none" when the key
// has no node or no binding.
inline std::string BindingCode(const Compile& c, int table, std::uint16_t key) {
  for (const KeyNode* node = c.keys.KeyTables[table]; node != nullptr; node = node->next) {
    if (node->key != key) continue;
    if (node->binding == nullptr) return "none";
    const GrowableBuffer& store = c.names.CodeStore;
    const std::uint8_t* code = store.block.data() + node->binding->value;
    const std::size_t available = store.used - node->binding->value;
    return Hex(code, code[0] == kSubTableRef ? 2 : CodeLength(code, available));
  }
  return "none";
}

inline std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One run of the compiler on a script file T.KRS and the output file T.KRB
// in a directory of its own.
struct RunResult {
  int exit_code = 0;
  std::string console;                              // without the banner
  std::optional<std::vector<std::uint8_t>> output;  // the output file afterwards
};

// The directory of these runs: one for the test process, removed when it
// ends.
inline std::string RunDirectory() { return kora_test::ProcessScratchDir().path.string() + "/"; }

// Compiles the script; `existing` is the output file's content before the
// run, or none for no file.
inline RunResult RunScript(std::string_view script,
                           std::optional<std::string_view> existing = std::nullopt) {
  const std::string dir = RunDirectory();
  WriteBytes(dir + "T.KRS", script);
  unlink((dir + "T.KRB").c_str());
  if (existing) WriteBytes(dir + "T.KRB", *existing);
  Compile c;
  RunResult run;
  run.exit_code = RunKora(c, {dir + "T.KRS", dir + "T.KRB"});
  run.console = c.diagnostics.console.substr(std::string_view(kBanner).size());
  run.output = ReadBytes(dir + "T.KRB");
  unlink((dir + "T.KRS").c_str());
  unlink((dir + "T.KRB").c_str());
  return run;
}

// The console of a run with the elapsed time of the summary line cut off,
// and the file names in the diagnostic lines shortened to T.KRS.
inline std::string Untimed(std::string console) {
  const std::string dir = RunDirectory();
  for (std::size_t at; (at = console.find(dir)) != std::string::npos;)
    console.erase(at, dir.size());
  console = kora_test::MaskTime(console);
  const std::string_view time = "T sec.\n";
  if (console.ends_with(time)) console.resize(console.size() - time.size());
  return console;
}

}  // namespace kora

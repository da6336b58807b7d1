// SPDX-License-Identifier: MIT
// What the reader tests share: compiling a script with the compiler in this
// process, and reading the file back.
#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kora/compile.h"
#include "kora/driver.h"
#include "kora/platform.h"
#include "krb_image.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace krbdump {

using Bytes = std::vector<std::uint8_t>;
using kora_test::Outcome;

// A name for a file of this test process, in its scratch directory.
inline std::string TempName(const std::string& stem) {
  return (kora_test::ProcessScratchDir().path / stem).string();
}

// Compiles a script with the compiler, the image kept in memory; the file's
// bytes, or nothing when the compile reported errors. A script the program
// would not read (longer than it takes, or no text before the end byte)
// gives nothing too, as the program writes no file for it.
inline Bytes CompileScript(const std::string& script, std::string* console = nullptr) {
  std::vector<std::uint8_t> text(script.begin(), script.end());
  bool ended = false;
  if (script.size() > static_cast<std::size_t>(kora::kMaxScriptLength) ||
      kora::KeepTextModeBytes(text.data(), text.size(), ended) == 0)
    return {};
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = "T.KRS";
  const int code = kora::CompileText(*c, script);
  if (console != nullptr) *console = c->diagnostics.console;
  return code == 0 ? c->driver.image : Bytes{};
}

inline Image Read(const Bytes& bytes) {
  Image image;
  Fault fault;
  EXPECT_TRUE(ReadImage(bytes, image, fault)) << fault.offset << ": " << fault.what;
  return image;
}

inline std::string Dump(const Bytes& bytes) { return DumpScript(Read(bytes)); }

inline void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program (the first word) with the other words as its arguments
// and collects its output and exit code.
inline Outcome RunCommand(const std::vector<std::string>& words, int timeout_seconds = 30) {
  return kora_test::RunChild({.program = words.at(0),
                              .args = {words.begin() + 1, words.end()},
                              .timeout_seconds = timeout_seconds});
}

// The dump of a compiled script, as the program prints it, compiles to the
// very same bytes.
inline void ExpectRoundTrip(const std::string& script) {
  std::string console;
  Bytes first = CompileScript(script, &console);
  ASSERT_FALSE(first.empty()) << console << script;
  const Image image = Read(first);
  std::vector<std::uint16_t> lost;
  std::string dumped = Heading("T.KRB", image) + DumpScript(image, &lost);
  EXPECT_TRUE(lost.empty()) << dumped;
  Bytes second = CompileScript(dumped, &console);
  EXPECT_EQ(first, second) << console << "--- script:\n" << script << "--- dumped:\n" << dumped;
}

}  // namespace krbdump

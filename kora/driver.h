// SPDX-License-Identifier: MIT
// The compiler's driver: command line, loading the script, preparing the
// configuration file, the one way into a compile, the summary line and the
// exit code, and what becomes of the configuration image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/safe_output.h"
#include "common/version.h"
#include "platform.h"

namespace kora {

struct Compile;

inline constexpr const char kBanner[] = "Kora Version " KORA_VERSION "  Copyright (c) 2026 The Kora Authors\n";
inline constexpr const char kUsage[] =
    "\n  Zelvo Editor Macro Language Compiler\n"
    "  Syntax: KORA <input-file>[.KRS] <config-file>[.KRB]\n\n";
inline constexpr const char kNotFound[] = "File %s not found.\n";
inline constexpr const char kCantCreate[] = "Can't create new file %s.\n";
inline constexpr const char kTooLarge[] = "File %s larger than 64K.\n";
inline constexpr const char kNoMemoryForFile[] = "Cannot allocate memory for file.\n";
inline constexpr const char kEmpty[] = "File %s is empty.\n";
inline constexpr const char kReadError[] = "Read error on file %s.\n";
inline constexpr const char kCantWrite[] = "Can't write file %s.";
inline constexpr const char kOutputIsScript[] = "Output file %s is the script itself.\n";
// The temporary beside the configuration file, renamed over it when written.
inline constexpr const char kTemporaryPrefix[] = ".kora-";

inline constexpr long long kMaxScriptLength = 65520;
inline constexpr std::size_t kReadChunk = 32767;

// What becomes of the configuration image when the parse accepts the
// script. `image` is empty when there is no file to write (the script had
// errors, or the image passed its limits). Returns a message, reported as
// an error at the end of the script, or null.
using OutputStep = std::function<const char*(Compile& c, std::span<const std::uint8_t> image)>;

// Puts the image in place of the prepared configuration file; with no
// image, the prepared temporary goes and the file stays as it was. The
// program's step.
const char* WritePreparedFile(Compile& c, std::span<const std::uint8_t> image);
// Keeps the image in Driver::image (empty when there is none).
const char* KeepImage(Compile& c, std::span<const std::uint8_t> image);
// Drops the image.
const char* DiscardImage(Compile& c, std::span<const std::uint8_t> image);

struct Driver {
  std::string InputPath;                 // completed script name, upper case (printed)
  std::string OutputPath;                // completed configuration name, upper case (printed)
  std::string output_file;               // the configuration file's name on disk
  std::optional<common::FileId> script;  // the script file read
  common::SafeOutput prepared;           // the configuration file, from its preparation on
  OutputStep output = KeepImage;
  std::vector<std::uint8_t> image;  // what KeepImage kept
  // The parse's result: the error count, negated when the repair gave up
  // at the end of the text; 0 after a fatal stop.
  int parse_result = 0;
};

// Compiles script bytes as the program compiles the text of its script
// file: the text-mode rules, the set-up of the phases, the parse (whose
// last action hands the image to the output step) and the summary line.
// Returns the program's exit code for that text, given that the output
// was prepared; everything printed is in c.diagnostics.console. `c` is a
// new compile, its driver's names and output step set as wanted.
int CompileText(Compile& c, std::string_view bytes);

// Runs one compile with the arguments that follow the program name and
// returns the exit code; everything printed is in c.diagnostics.console.
int RunKora(Compile& c, const std::vector<std::string>& args);

// Puts script bytes into the lexer as reading the script file in text mode
// would (carriage returns dropped, the text ends in front of the first byte
// 26), and sets the lexer to the first line.
void LoadScriptText(Compile& c, std::string_view bytes);

// Hands the image to the output step; called by the action that ends the
// script.
const char* RunOutputStep(Compile& c, std::span<const std::uint8_t> image);

// The name completed with the default extension when it has none.
std::string CompleteFileName(const std::string& name, const char* extension);

// The summary line for a parse result, line count and the clock readings
// at the start and the end of the parse.
std::string SummaryLine(int result, int lines, ClockTime start, ClockTime end);

}  // namespace kora

// The compiler's driver: command line, loading the script, preparing the
// configuration file, the run order, the summary line and the exit code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compile.h"
#include "platform.h"

namespace kora {

inline constexpr const char kBanner[] = "Kora Version 1.0  Copyright (c) 2026 The Kora Authors\n";
inline constexpr const char kUsage[] =
    "\n  Zelvo Editor Macro Language Compiler\n"
    "  Syntax: KORA <input-file>[.KRS] <config-file>[.KRB]\n\n";
inline constexpr const char kNotFound[] = "File %s not found.\n";
inline constexpr const char kCantCreate[] = "Can't create new file %s.\n";
inline constexpr const char kTooLarge[] = "File %s larger than 64K.\n";
inline constexpr const char kNoMemoryForFile[] = "Cannot allocate memory for file.\n";
inline constexpr const char kEmpty[] = "File %s is empty.\n";
inline constexpr const char kReadError[] = "Read error on file %s.\n";

inline constexpr long long kMaxScriptLength = 65520;
inline constexpr std::size_t kReadChunk = 32767;

// Runs one compile with the arguments that follow the program name and
// returns the exit code; everything printed is in c.driver.console.
int RunKora(Compile& c, const std::vector<std::string>& args);

// Puts script bytes into ScriptText as reading the script file in text mode
// would (carriage returns dropped, the text ends in front of the first byte
// 26), appends the end-of-text byte and sets the lexer to the first line.
void LoadScriptText(Compile& c, std::string_view bytes);

// The name completed with the default extension when it has none.
std::string CompleteFileName(const std::string& name, const char* extension);

// The summary line for a parse result, line count and the clock readings
// at the start and the end of the parse.
std::string SummaryLine(int result, int lines, ClockTime start, ClockTime end);

}  // namespace kora

// Diagnostic lines, action messages and the fatal stops of the compiler.
#pragma once

#include <cstddef>

#include "compile.h"

namespace kora {

inline constexpr const char kOutOfMemory[] = "Out of memory!";
inline constexpr const char kStackOverflow[] = "Parser Stack Overflow.\n";

inline char AsciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }
inline char AsciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

// Appends text to what the compiler prints.
void Print(Compile& c, const char* text);
void Print(Compile& c, const char* text, std::size_t length);

// Fills the first "%s" of a template with an argument, literally; every other
// "%" stays as written. The result is cut to `capacity - 1` characters.
void FillTemplate(char* buffer, std::size_t capacity, const char* tmpl, const char* argument);

// One diagnostic line "Error <InputPath> <LineNumber>: <message>".
// The argument is none, a terminated text, or a span of ScriptText (the
// span of the end-of-text byte prints as "<eof>").
void ReportError(Compile& c, const char* tmpl);
void ReportError(Compile& c, const char* tmpl, const char* argument);
void ReportError(Compile& c, const char* tmpl, Span span);

// Builds an action's message in MessageBuffer. A null argument leaves the
// template as it is (its %s is filled later with the shifted token); an
// empty argument gives no message (null); any other argument fills %s in
// upper case.
const char* FormatMessage(Compile& c, const char* tmpl, const char* argument = nullptr);

// Reports "Out of memory!" and stops the compile with exit code 1.
[[noreturn]] void OutOfMemory(Compile& c);

// Prints "Parser Stack Overflow." and stops the compile with exit code 1.
[[noreturn]] void ParserStackOverflow(Compile& c);

}  // namespace kora

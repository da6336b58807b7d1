// SPDX-License-Identifier: MIT
// Diagnostics: what the compiler prints, the error lines and their count,
// the action messages and the fatal stops. Beside the printed text it keeps
// a list of what was reported, for programs that show errors at their place
// in the script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "buffer.h"
#include "lexer.h"

namespace kora {

struct Compile;

inline constexpr const char kOutOfMemory[] = "Out of memory!";
inline constexpr const char kStackOverflow[] = "Parser Stack Overflow.\n";

inline constexpr std::size_t kMessageBufferSize = 80;

// One reported error.
struct Diagnostic {
  int line = 0;           // the line printed with it
  bool has_span = false;  // whether span says where in the script it is
  Span span;              // byte offsets in the script text
  // The text printed after "Error NAME LINE: ", without the newline, cut to
  // 159 characters; its control bytes are kept raw here, where the console
  // shows each as \ooo.
  std::string message;
  bool fatal = false;  // a stop that ended the compile ("Out of memory!", "Parser Stack Overflow.")
};

struct Diagnostics {
  std::string console;  // everything the compiler prints, in order
  std::int32_t ErrorCount = 0;
  char MessageBuffer[kMessageBufferSize] = {};
  // MessageBuffer holds a finished message, its %s filled with an argument;
  // false while it holds a template whose %s the shifted token fills.
  bool message_filled = false;
  std::vector<Diagnostic> reported;  // every error line and fatal stop, in order
  // "Error NAME " as every report prints it, and the name it was made for.
  std::string report_head;
  std::string report_head_path;
};

// Thrown by the stops that end the program at once ("Out of memory!",
// "Parser Stack Overflow."); the driver catches it and returns the exit
// code, so a test process survives the stop.
struct FatalStop {
  int exit_code;
};

// Appends text to what the compiler prints.
void Print(Diagnostics& d, const char* text);
void Print(Diagnostics& d, const char* text, std::size_t length);

// Fills the first "%s" of a template with an argument, literally; every other
// "%" stays as written. The result is cut to `capacity - 1` characters.
void FillTemplate(char* buffer, std::size_t capacity, const char* tmpl, const char* argument);

// Counts an error and prints its line "Error <InputPath> <LineNumber>:
// <message>". The argument is none, a terminated text, or a span of the
// script text (the span of the end-of-text byte prints as "<eof>"); `at`
// records where the error is without printing it. Control bytes of the name
// and the message, the tab aside, are printed as \ooo.
void ReportError(Compile& c, const char* tmpl);
void ReportError(Compile& c, const char* tmpl, const char* argument, Span at);
void ReportError(Compile& c, const char* tmpl, Span span);

// Reports the message an action returned, at the shifted token: a
// template gets its %s filled with the token's text; a message filled
// already (a name, a file name) is printed as it is, so that a "%s" the
// argument brought in stays as written.
void ReportActionMessage(Compile& c, const char* message, Span shifted);

// Builds an action's message in MessageBuffer. A null argument leaves the
// template as it is (its %s is filled later with the shifted token); an
// empty argument gives no message (null); any other argument fills %s in
// upper case.
const char* FormatMessage(Diagnostics& d, const char* tmpl, const char* argument = nullptr);

// Builds a message naming a file in MessageBuffer; the name is filled in as
// it is on disk, since an editor opens the file a message names.
const char* FormatFileMessage(Diagnostics& d, const char* tmpl, const std::string& name);

// Reports "Out of memory!" as a fatal error at the current token.
void ReportOutOfMemory(Compile& c);

// Reports "Out of memory!" and stops the compile with exit code 1.
[[noreturn]] void OutOfMemory(Compile& c);

// OutOfMemory as the hook of a compile's buffers.
inline OutOfMemoryHook OutOfMemoryStop(Compile& c) {
  return OutOfMemoryHook{[](void* compile) { OutOfMemory(*static_cast<Compile*>(compile)); }, &c};
}

// Prints "Parser Stack Overflow." and stops the compile with exit code 1.
[[noreturn]] void ParserStackOverflow(Compile& c);

}  // namespace kora

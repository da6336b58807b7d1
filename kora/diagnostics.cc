// SPDX-License-Identifier: MIT
#include "diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/printable.h"
#include "compile.h"

namespace kora {

void Print(Diagnostics& d, const char* text) { d.console.append(text); }

void Print(Diagnostics& d, const char* text, std::size_t length) { d.console.append(text, length); }

namespace {

// The first "%s" of a template, or null.
const char* Hole(const char* tmpl) {
  for (const char* p = std::strchr(tmpl, '%'); p != nullptr; p = std::strchr(p + 1, '%')) {
    if (p[1] == 's') return p;
  }
  return nullptr;
}

// FillTemplate with the argument's length given (it holds no byte 0):
// returns the length of the result.
std::size_t Fill(char* buffer, std::size_t capacity, const char* tmpl, const char* argument,
                 std::size_t argument_length) {
  std::size_t used = 0;
  auto put = [&](const char* text, std::size_t length) {
    const std::size_t n = std::min(length, capacity - 1 - used);
    std::memcpy(buffer + used, text, n);
    used += n;
  };
  const char* hole = argument == nullptr ? nullptr : Hole(tmpl);
  if (hole == nullptr) {
    put(tmpl, std::strlen(tmpl));
  } else {
    put(tmpl, static_cast<std::size_t>(hole - tmpl));
    put(argument, argument_length);
    put(hole + 2, std::strlen(hole + 2));
  }
  buffer[used] = 0;
  return used;
}

void PrintDiagnostic(Compile& c, const char* tmpl, const char* argument,
                     std::size_t argument_length, const Span* at, bool fatal = false) {
  char message[160];
  const std::size_t length = Fill(message, sizeof message, tmpl, argument, argument_length);
  Diagnostics& d = c.diagnostics;
  ++d.ErrorCount;
  const int line = c.lexer.LineNumber;
  char number[16];
  char* number_end = std::to_chars(number, number + sizeof number, line).ptr;
  // The message is cut first, then printed with the control bytes of the
  // script and of the file name as \ooo: one report is one line, and no
  // escape sequence of the script reaches the terminal. The list keeps the
  // message as it was cut, raw, for programs that show it themselves.
  // "Error NAME " is the same in every report of the file: made once.
  if (d.report_head.empty() || d.report_head_path != c.driver.InputPath) {
    d.report_head_path = c.driver.InputPath;
    d.report_head = "Error ";
    common::AppendPrintable(d.report_head, c.driver.InputPath);
    d.report_head.push_back(' ');
  }
  std::string& out = d.console;
  // The line as one piece where the message needs no escapes (nearly
  // always): the head, the number, ": ", the message, the line end.
  const std::size_t number_length = static_cast<std::size_t>(number_end - number);
  if (common::FirstShownEscaped(std::string_view(message, length), 0) == length) {
    const std::size_t at = out.size();
    out.resize(at + d.report_head.size() + number_length + 3 + length);
    char* to = out.data() + at;
    std::memcpy(to, d.report_head.data(), d.report_head.size());
    to += d.report_head.size();
    std::memcpy(to, number, number_length);
    to += number_length;
    *to++ = ':';
    *to++ = ' ';
    std::memcpy(to, message, length);
    to[length] = '\n';
  } else {
    out.append(d.report_head).append(number, number_end).append(": ");
    common::AppendPrintable(out, std::string_view(message, length));
    out.push_back('\n');
  }
  d.reported.push_back(Diagnostic{line, at != nullptr, at != nullptr ? *at : Span{},
                                  std::string(message, length), fatal});
}

}  // namespace

void FillTemplate(char* buffer, std::size_t capacity, const char* tmpl, const char* argument) {
  Fill(buffer, capacity, tmpl, argument, argument == nullptr ? 0 : std::strlen(argument));
}

void ReportError(Compile& c, const char* tmpl) { PrintDiagnostic(c, tmpl, nullptr, 0, nullptr); }

void ReportError(Compile& c, const char* tmpl, const char* argument, Span at) {
  PrintDiagnostic(c, tmpl, argument, argument == nullptr ? 0 : std::strlen(argument), &at);
}

void ReportError(Compile& c, const char* tmpl, Span span) {
  const auto& text = c.lexer.ScriptText;
  if (span.start < text.size() && text[span.start] == kEndOfText) {
    PrintDiagnostic(c, tmpl, "<eof>", 5, &span);
    return;
  }
  // The span's text as a C string would be: a byte 0 inside it ends it.
  const std::size_t start = std::min<std::size_t>(span.start, text.size());
  const std::size_t end = std::max(start, std::min<std::size_t>(span.end, text.size()));
  const char* from = reinterpret_cast<const char*>(text.data()) + start;
  const void* zero = std::memchr(from, 0, end - start);
  const std::size_t length =
      zero == nullptr ? end - start : static_cast<std::size_t>(static_cast<const char*>(zero) - from);
  PrintDiagnostic(c, tmpl, from, length, &span);
}

const char* FormatMessage(Diagnostics& d, const char* tmpl, const char* argument) {
  char* buffer = d.MessageBuffer;
  d.message_filled = argument != nullptr;
  if (argument == nullptr) {
    FillTemplate(buffer, kMessageBufferSize, tmpl, nullptr);
    return buffer;
  }
  if (*argument == 0) return nullptr;
  FillTemplate(buffer, kMessageBufferSize, tmpl, common::AsciiUpper(std::string(argument)).c_str());
  return buffer;
}

const char* FormatFileMessage(Diagnostics& d, const char* tmpl, const std::string& name) {
  d.message_filled = true;
  FillTemplate(d.MessageBuffer, kMessageBufferSize, tmpl, name.c_str());
  return d.MessageBuffer;
}

void ReportActionMessage(Compile& c, const char* message, Span shifted) {
  if (message == c.diagnostics.MessageBuffer && c.diagnostics.message_filled) {
    ReportError(c, message, nullptr, shifted);
  } else {
    ReportError(c, message, shifted);
  }
}

void ReportOutOfMemory(Compile& c) {
  const Span at = c.lexer.CurrentToken;
  PrintDiagnostic(c, kOutOfMemory, nullptr, 0, &at, true);
}

void OutOfMemory(Compile& c) {
  ReportOutOfMemory(c);
  throw FatalStop{1};
}

void ParserStackOverflow(Compile& c) {
  Print(c.diagnostics, kStackOverflow);
  std::string message(kStackOverflow);
  message.pop_back();  // the newline
  c.diagnostics.reported.push_back(
      Diagnostic{c.lexer.LineNumber, true, c.lexer.CurrentToken, message, true});
  throw FatalStop{1};
}

}  // namespace kora

// SPDX-License-Identifier: MIT
#include "diagnostics.h"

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

void FillTemplate(char* buffer, std::size_t capacity, const char* tmpl, const char* argument) {
  std::size_t used = 0;
  auto put = [&](const char* text) {
    for (; *text != 0 && used + 1 < capacity; ++text) buffer[used++] = *text;
  };
  const char* hole = std::strstr(tmpl, "%s");
  if (hole == nullptr || argument == nullptr) {
    put(tmpl);
  } else {
    std::string head(tmpl, hole);
    put(head.c_str());
    put(argument);
    put(hole + 2);
  }
  buffer[used] = 0;
}

namespace {

// The text of a span as a C string: a zero byte inside the span ends it.
std::string SpanText(const Lexer& lex, Span span) {
  const auto& text = lex.ScriptText;
  std::string result;
  for (std::uint32_t i = span.start; i < span.end && i < text.size() && text[i] != 0; ++i) {
    result.push_back(static_cast<char>(text[i]));
  }
  return result;
}

void PrintDiagnostic(Compile& c, const char* tmpl, const char* argument, const Span* at,
                     bool fatal = false) {
  char message[160];
  FillTemplate(message, sizeof message, tmpl, argument);
  Diagnostics& d = c.diagnostics;
  ++d.ErrorCount;
  const int line = c.lexer.LineNumber;
  char number[16];
  char* number_end = std::to_chars(number, number + sizeof number, line).ptr;
  // The message is cut first, then printed with the control bytes of the
  // script and of the file name as \ooo: one report is one line, and no
  // escape sequence of the script reaches the terminal. The list keeps the
  // message as it was cut, raw, for programs that show it themselves.
  std::string& out = d.console;
  out.append("Error ");
  common::AppendPrintable(out, c.driver.InputPath);
  out.append(" ").append(number, number_end).append(": ");
  common::AppendPrintable(out, message);
  out.append("\n");
  d.reported.push_back(
      Diagnostic{line, at != nullptr, at != nullptr ? *at : Span{}, message, fatal});
}

}  // namespace

void ReportError(Compile& c, const char* tmpl) { PrintDiagnostic(c, tmpl, nullptr, nullptr); }

void ReportError(Compile& c, const char* tmpl, const char* argument, Span at) {
  PrintDiagnostic(c, tmpl, argument, &at);
}

void ReportError(Compile& c, const char* tmpl, Span span) {
  const auto& text = c.lexer.ScriptText;
  if (span.start < text.size() && text[span.start] == kEndOfText) {
    PrintDiagnostic(c, tmpl, "<eof>", &span);
  } else {
    PrintDiagnostic(c, tmpl, SpanText(c.lexer, span).c_str(), &span);
  }
}

const char* FormatMessage(Diagnostics& d, const char* tmpl, const char* argument) {
  char* buffer = d.MessageBuffer;
  if (argument == nullptr) {
    FillTemplate(buffer, kMessageBufferSize, tmpl, nullptr);
    return buffer;
  }
  if (*argument == 0) return nullptr;
  FillTemplate(buffer, kMessageBufferSize, tmpl, common::AsciiUpper(std::string(argument)).c_str());
  return buffer;
}

const char* FormatFileMessage(Diagnostics& d, const char* tmpl, const std::string& name) {
  FillTemplate(d.MessageBuffer, kMessageBufferSize, tmpl, name.c_str());
  return d.MessageBuffer;
}

void ReportOutOfMemory(Compile& c) {
  const Span at = c.lexer.CurrentToken;
  PrintDiagnostic(c, kOutOfMemory, nullptr, &at, true);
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

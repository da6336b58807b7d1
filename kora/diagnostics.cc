#include "diagnostics.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kora {

void Print(Compile& c, const char* text) { c.driver.console.append(text); }

void Print(Compile& c, const char* text, std::size_t length) { c.driver.console.append(text, length); }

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
std::string SpanText(const Compile& c, Span span) {
  const auto& text = c.driver.ScriptText;
  std::string result;
  for (std::uint32_t i = span.start; i < span.end && i < text.size() && text[i] != 0; ++i) {
    result.push_back(static_cast<char>(text[i]));
  }
  return result;
}

void PrintDiagnostic(Compile& c, const char* tmpl, const char* argument) {
  char message[160];
  FillTemplate(message, sizeof message, tmpl, argument);
  std::string line = "Error " + c.driver.InputPath + " " + std::to_string(c.driver.LineNumber) + ": " +
                     message + "\n";
  Print(c, line.c_str(), line.size());
}

}  // namespace

void ReportError(Compile& c, const char* tmpl) { PrintDiagnostic(c, tmpl, nullptr); }

void ReportError(Compile& c, const char* tmpl, const char* argument) { PrintDiagnostic(c, tmpl, argument); }

void ReportError(Compile& c, const char* tmpl, Span span) {
  const auto& text = c.driver.ScriptText;
  if (span.start < text.size() && text[span.start] == kEndOfText) {
    PrintDiagnostic(c, tmpl, "<eof>");
  } else {
    PrintDiagnostic(c, tmpl, SpanText(c, span).c_str());
  }
}

const char* FormatMessage(Compile& c, const char* tmpl, const char* argument) {
  char* buffer = c.driver.MessageBuffer;
  if (argument == nullptr) {
    FillTemplate(buffer, sizeof c.driver.MessageBuffer, tmpl, nullptr);
    return buffer;
  }
  if (*argument == 0) return nullptr;
  std::string upper(argument);
  for (char& ch : upper) ch = AsciiUpper(ch);
  FillTemplate(buffer, sizeof c.driver.MessageBuffer, tmpl, upper.c_str());
  return buffer;
}

void OutOfMemory(Compile& c) {
  ReportError(c, kOutOfMemory);
  throw FatalStop{1};
}

void ParserStackOverflow(Compile& c) {
  Print(c, kStackOverflow);
  throw FatalStop{1};
}

}  // namespace kora

// SPDX-License-Identifier: MIT
#include "driver.h"

#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "codegen.h"
#include "common/ascii.h"
#include "common/printable.h"
#include "compile.h"
#include "diagnostics.h"
#include "names.h"
#include "parser.h"

namespace kora {

namespace {

// The words "-c" and "/c", in any case, are accepted and ignored anywhere
// on the command line.
bool IsIgnoredWord(const std::string& word) {
  return word.size() == 2 && (word[0] == '-' || word[0] == '/') &&
         (word[1] == 'c' || word[1] == 'C');
}

// Walks the arguments: passes the current one and every ignored word that
// follows it.
struct ArgumentCursor {
  const std::vector<std::string>& words;  // the program name first
  std::size_t current = 0;

  void NextArgument() {
    if (current >= words.size()) return;
    ++current;
    while (current < words.size() && IsIgnoredWord(words[current])) ++current;
  }
  std::size_t Remaining() const { return words.size() - current; }
};

// A file message; the name's control bytes are shown as \ooo, so that the
// message is one line.
void PrintWithName(Compile& c, const char* tmpl, const std::string& name) {
  std::string text(tmpl);
  text.replace(text.find("%s"), 2, common::Printable(name));
  Print(c.diagnostics, text.c_str(), text.size());
}

// The stops of the driver: the message is already printed.
struct DriverStop {
  int exit_code;
};

[[noreturn]] void Usage(Compile& c, int code) {
  Print(c.diagnostics, kUsage);
  throw DriverStop{code};
}

// The script's bytes as read. The block is not cleared first: the reads
// fill what is used, and the compile copies it at once.
struct ScriptBytes {
  std::unique_ptr<std::uint8_t[]> block;
  std::size_t size = 0;
  std::string_view Text() const {
    return std::string_view(reinterpret_cast<const char*>(block.get()), size);
  }
};

// Loads the script. A regular file is read to its length, anything else (a
// FIFO, a device, a file of /proc) to its end: one byte past the limit
// tells that it is too long. The text-mode rules apply to what was read.
ScriptBytes ReadScript(Compile& c, const std::string& file) {
  const std::string& name = c.driver.InputPath;
  ScriptReader reader;
  if (!OpenScript(reader, file)) {
    PrintWithName(c, kNotFound, name);
    Usage(c, 2);
  }
  ScriptInfo info;
  if (DescribeScript(reader, info)) c.driver.script = info.id;
  if (info.length > kMaxScriptLength) {
    CloseScript(reader);
    PrintWithName(c, kTooLarge, name);
    Usage(c, 3);
  }
  constexpr std::size_t room = static_cast<std::size_t>(kMaxScriptLength) + 1;
  ScriptBytes text;
  try {
    text.block.reset(new std::uint8_t[room]);
  } catch (const std::bad_alloc&) {
    CloseScript(reader);
    Print(c.diagnostics, kNoMemoryForFile);
    throw DriverStop{4};
  }
  long got = ReadScriptBytes(reader, text.block.get(), room);
  CloseScript(reader);
  if (got < 0) {
    PrintWithName(c, kReadError, name);
    throw DriverStop{6};
  }
  if (got > kMaxScriptLength) {
    PrintWithName(c, kTooLarge, name);
    Usage(c, 3);
  }
  bool ended = false;
  text.size = KeepTextModeBytes(text.block.get(), static_cast<std::size_t>(got), ended);
  if (text.size == 0) {
    PrintWithName(c, kEmpty, name);
    Usage(c, 5);
  }
  return text;
}

// Prepares the configuration file: its name resolved once, and the
// temporary that will replace it created beside it, so that nothing appears
// under the name while the compile runs.
void PrepareOutputFile(Compile& c) {
  Driver& d = c.driver;
  switch (d.prepared.Prepare(d.output_file, kTemporaryPrefix, d.script)) {
    case common::Prepared::Ready:
      return;
    case common::Prepared::IsInput:
      PrintWithName(c, kOutputIsScript, d.OutputPath);
      break;
    case common::Prepared::Refused:
      PrintWithName(c, kCantCreate, d.OutputPath);
      break;
  }
  Usage(c, 2);
}

// The command line, the script and the output file, in this order: the
// script's text, read in text mode.
ScriptBytes PrepareRun(Compile& c, const std::vector<std::string>& args) {
  Driver& d = c.driver;
  Print(c.diagnostics, kBanner);
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.emplace_back();
  words.insert(words.end(), args.begin(), args.end());
  ArgumentCursor cursor{words};

  cursor.NextArgument();
  if (cursor.Remaining() < 2) Usage(c, 1);
  // Names are printed as they are on disk, so an editor can open the file a
  // message names.
  d.InputPath = ResolveFileName(CompleteFileName(words[cursor.current], ".KRS"));
  ScriptBytes text = ReadScript(c, d.InputPath);

  cursor.NextArgument();
  if (cursor.Remaining() == 0) Usage(c, 1);
  const std::string& given = words[cursor.current];
  std::string config = CompleteFileName(given, ".KRB");
  cursor.NextArgument();
  if (cursor.Remaining() != 0) Usage(c, 1);
  // A name that ends in "/" names a directory: completed, it would become
  // a hidden file ".KRB" inside it.
  if (!given.empty() && given.back() == '/') {
    PrintWithName(c, kCantCreate, given);
    Usage(c, 2);
  }
  d.output_file = ResolveFileName(config);
  d.OutputPath = d.output_file;
  PrepareOutputFile(c);
  return text;
}

// The set-up of the phases, the parse and the summary line.
int CompileLoadedText(Compile& c) {
  InitNameTable(c.names);
  InitCodeGen(c.code);
  ClockTime start = ReadClock();
  int result = ParseScript(c);
  ClockTime end = ReadClock();
  c.driver.parse_result = result;
  std::string summary = SummaryLine(result, c.lexer.LineNumber - 1, start, end);
  Print(c.diagnostics, summary.c_str(), summary.size());
  return result == 0 ? 0 : 1;
}

}  // namespace

const char* WritePreparedFile(Compile& c, std::span<const std::uint8_t> image) {
  common::SafeOutput& prepared = c.driver.prepared;
  if (image.empty()) {
    prepared.Abort();
    return nullptr;
  }
  std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (!prepared.Commit(bytes))
    return FormatFileMessage(c.diagnostics, kCantWrite, c.driver.OutputPath);
  return nullptr;
}

const char* KeepImage(Compile& c, std::span<const std::uint8_t> image) {
  c.driver.image.assign(image.begin(), image.end());
  return nullptr;
}

const char* DiscardImage(Compile&, std::span<const std::uint8_t>) { return nullptr; }

const char* RunOutputStep(Compile& c, std::span<const std::uint8_t> image) {
  return c.driver.output ? c.driver.output(c, image) : nullptr;
}

int CompileText(Compile& c, std::string_view bytes) {
  try {
    LoadScriptText(c, bytes);
    return CompileLoadedText(c);
  } catch (const FatalStop& stop) {
    return stop.exit_code;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(c);
    return 1;
  }
}

void LoadScriptText(Compile& c, std::string_view bytes) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::vector<std::uint8_t> text;
  text.reserve(bytes.size() + 1);  // room for the end-of-text byte
  text.assign(first, first + bytes.size());
  bool ended = false;
  text.resize(KeepTextModeBytes(text.data(), text.size(), ended));
  StartLexer(c.lexer, std::move(text));
}

std::string CompleteFileName(const std::string& name, const char* extension) {
  std::size_t last_separator = name.find_last_of("/\\");
  std::size_t component = last_separator == std::string::npos ? 0 : last_separator + 1;
  if (component == 0 && name.size() >= 2 && name[1] == ':' &&
      common::IsAsciiLetter(static_cast<unsigned char>(name[0]))) {
    component = 2;  // a drive letter is no part of the file's own name
  }
  std::string last = name.substr(component);
  bool has_extension = last != "." && last != ".." && last.find('.') != std::string::npos;
  return has_extension ? name : name + extension;
}

std::string SummaryLine(int result, int lines, ClockTime start, ClockTime end) {
  std::string line;
  auto plural = [](int n) { return n == 1 ? "" : "s"; };
  if (result == 0) {
    line = "No errors, ";
  } else if (result > 0) {
    line = std::to_string(result) + " Error" + plural(result) + ", ";
  } else {
    line = std::to_string(-result) + " Fatal Error" + plural(-result) + ", ";
  }
  line += "No warnings, " + std::to_string(lines) + " lines, ";
  int hundredths = end.hundredths - start.hundredths;
  if (hundredths < 0) {
    hundredths += 100;
    --end.seconds;
  }
  int seconds = end.seconds - start.seconds;
  if (seconds < 0) {
    seconds += 60;
    --end.minutes;
  }
  int minutes = end.minutes - start.minutes;
  if (minutes < 0) {
    minutes += 60;
    --end.hours;
  }
  int hours = end.hours - start.hours;
  if (hours < 0) hours += 24;
  if (hours > 0) line += std::to_string(hours) + " hr ";
  if (minutes > 0) line += std::to_string(minutes) + " min ";
  char tail[32];
  std::snprintf(tail, sizeof tail, "%d.%02d sec.\n", seconds, hundredths);
  return line + tail;
}

int RunKora(Compile& c, const std::vector<std::string>& args) {
  int code = 1;
  try {
    const ScriptBytes text = PrepareRun(c, args);
    c.driver.output = WritePreparedFile;
    code = CompileText(c, text.Text());
  } catch (const DriverStop& stop) {
    code = stop.exit_code;
  } catch (const FatalStop& stop) {
    code = stop.exit_code;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(c);
  }
  // A compile that stopped or was abandoned before its end leaves no file:
  // the temporary goes, the configuration file stays as it was.
  c.driver.prepared.Abort();
  return code;
}

}  // namespace kora

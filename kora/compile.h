// The state of one compile: every phase keeps its own plain struct, and one
// Compile owns them all, so a test can run any number of compiles in one
// process and nothing survives from one to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codegen.h"
#include "keys.h"
#include "names.h"

namespace kora {

// The byte stored behind the script text; the lexer stops at it.
inline constexpr std::uint8_t kEndOfText = 26;

// A token: positions in ScriptText, end one past the last byte.
struct Span {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Thrown by the stops that end the program at once ("Out of memory!",
// "Parser Stack Overflow."); RunKora catches it and returns the exit code,
// so a test process survives the stop.
struct FatalStop {
  int exit_code;
};

struct Driver {
  std::string InputPath;   // completed script name, upper case (printed)
  std::string OutputPath;  // completed configuration name, upper case (printed)
  std::string OutputFile;  // the configuration file's name on disk
  bool OutputCreated = false;
  std::vector<std::uint8_t> ScriptText;  // the script, then kEndOfText
  std::int32_t ErrorCount = 0;
  std::int32_t LineNumber = 1;
  char MessageBuffer[80] = {};
  std::string console;  // everything the compiler prints, in order
};

struct Lexer {
  Span CurrentToken;
  std::int32_t TerminalTable[172] = {};
  // The operator run just scanned goes on past CurrentToken's end: only
  // its first bytes were looked at, since no terminal name is longer.
  bool OperatorRunCut = false;
};

struct Parser {
  int CurrentState = 0;
  int ParseStack[200] = {};
  int Top = 0;
  int Lookahead = 0;
  struct LogEntry {
    int rule;
    int saved_slot;
  };
  LogEntry ReductionLog[200] = {};
  int LogEnd = 0;  // index of the last entry; 0 when empty
  int PendingRule = -1;
  bool Reporting = true;
  Span ShiftedToken;
  // When set, every action run is recorded here (action number and the text
  // of ShiftedToken), so the order of the deferred actions can be checked.
  std::vector<std::pair<int, std::string>>* trace = nullptr;
};

struct Repair {
  Span SavedToken;
  std::int32_t SavedLine = 0;
  Span SavedShifted;
  int SavedState = 0;
  int SavedTop = 0;
  int StackSnapshot[200] = {};
  bool ExpectedTerminals[43] = {};
  std::int32_t TrialScore[43] = {};
  std::int32_t TrialLength = 10;
};

struct Compile {
  Driver driver;
  Lexer lexer;
  Parser parser;
  Repair repair;
  NameTable names;
  KeyState keys;
  CodeGen code;
};

}  // namespace kora

// Syntax error repair: at a token the parser cannot take, tries inserting a
// terminal before it, reading it as another terminal and deleting it, each
// in a silent trial parse, and goes on with the change that gets furthest.
#pragma once

#include <cstdint>

#include "lexer.h"
#include "parser.h"
#include "symbols.h"

namespace kora {

struct Compile;

inline constexpr const char kExpected[] = "Expected '%s'.";
inline constexpr const char kUnexpected[] = "Unexpected '%s'.";

// Shifts a trial parse may make before it counts as a success.
inline constexpr std::int32_t kTrialLength = 10;

struct Repair {
  Span SavedToken;
  std::int32_t SavedLine = 0;
  Span SavedShifted;
  int SavedState = 0;
  int SavedTop = 0;
  int StackSnapshot[kStackSlots] = {};
  bool ExpectedTerminals[kTerminalCount] = {};
  std::int32_t TrialScore[kTerminalCount] = {};
  std::int32_t TrialLength = kTrialLength;
};

// Reports the chosen change as one error and sets up the parser and the
// lexer to go on; false when the parse must be given up (only at the end of
// the text).
bool RepairSyntaxError(Compile& c);

}  // namespace kora

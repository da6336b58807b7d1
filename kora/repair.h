// Syntax error repair: at a token the parser cannot take, tries inserting a
// terminal before it, reading it as another terminal and deleting it, each
// in a silent trial parse, and goes on with the change that gets furthest.
#pragma once

#include "compile.h"

namespace kora {

inline constexpr const char kExpected[] = "Expected '%s'.";
inline constexpr const char kUnexpected[] = "Unexpected '%s'.";

// Reports the chosen change as one error and sets up the parser and the
// lexer to go on; false when the parse must be given up (only at the end of
// the text).
bool RepairSyntaxError(Compile& c);

}  // namespace kora

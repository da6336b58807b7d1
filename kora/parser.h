// The LR(0) parse engine: shifts whenever the look-ahead allows it, reduces
// by the state's default rule otherwise, and runs the actions of the logged
// reductions at the next shift.
#pragma once

#include "compile.h"

namespace kora {

inline constexpr int kStackLimit = 198;  // the highest slot of ParseStack in use

// Parses the whole script: the error count when the text was accepted, or
// minus the error count when the repair gave up.
int ParseScript(Compile& c);

bool TryShift(Compile& c);
bool TryReduce(Compile& c);

}  // namespace kora

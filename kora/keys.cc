#include "actions.h"

namespace kora {

// Not built yet: these actions do nothing and report nothing.
const char* EndKeyAssignment(Compile&) { return nullptr; }
const char* BeginKeySequence(Compile&) { return nullptr; }
const char* AddSequenceKey(Compile&) { return nullptr; }
const char* AddSequenceKeyAllForms(Compile&) { return nullptr; }
const char* AddSequenceKeyEitherCase(Compile&) { return nullptr; }
const char* ClearModifiers(Compile&) { return nullptr; }
const char* AddCtrlModifier(Compile&) { return nullptr; }
const char* AddAltModifier(Compile&) { return nullptr; }
const char* AddShiftModifier(Compile&) { return nullptr; }

}  // namespace kora

#include "actions.h"

namespace kora {

// Not built yet: these actions do nothing and report nothing.
const char* EmitCommand(Compile&) { return nullptr; }
const char* EmitCommandWithParam(Compile&) { return nullptr; }
const char* PushCommandName(Compile&) { return nullptr; }
const char* NumberParam(Compile&) { return nullptr; }
const char* StringParam(Compile&) { return nullptr; }
const char* DefineMacro(Compile&) { return nullptr; }

}  // namespace kora

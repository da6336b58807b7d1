#include "actions.h"

namespace kora {

// Not built yet: writes nothing and reports nothing.
const char* WriteConfigFile(Compile&) { return nullptr; }

}  // namespace kora

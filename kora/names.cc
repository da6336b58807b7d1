#include "actions.h"

namespace kora {

void InitNameTable(Compile&) {}

}  // namespace kora

// Byte code of commands and macros.
#pragma once

namespace kora {

struct CodeGen {};

}  // namespace kora

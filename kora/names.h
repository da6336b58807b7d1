// Name table: interned names, symbols, the growable buffers and the
// built-in command vocabulary.
#pragma once

namespace kora {

struct NameTable {};

}  // namespace kora

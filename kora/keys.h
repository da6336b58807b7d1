// Key codes and the key binding tables.
#pragma once

namespace kora {

struct KeyState {};

}  // namespace kora

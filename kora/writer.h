// SPDX-License-Identifier: MIT
// The configuration file: key tables and their code laid out as one image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kora {

struct Compile;
struct GrowableBuffer;
struct KeyState;

// Lays the key tables and the code they reach in CodeStore out as the
// file's image; false when the code area or the image would pass its limit.
bool BuildConfigImage(const KeyState& keys, const GrowableBuffer& code_store,
                      std::vector<std::uint8_t>& image);

}  // namespace kora

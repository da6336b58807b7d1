// SPDX-License-Identifier: MIT
// The configuration file: key tables and their code laid out as one image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kora {

struct Compile;

// Lays the key tables and the code they reach out as the file's image;
// false when the code area or the image would pass its limit.
bool BuildConfigImage(const Compile& c, std::vector<std::uint8_t>& image);

}  // namespace kora

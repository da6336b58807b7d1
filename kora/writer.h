// The configuration file: key tables and their code laid out as one image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kora {

struct Compile;

inline constexpr std::size_t kHeaderSize = 38;
inline constexpr std::size_t kDirectoryEntrySize = 4;
inline constexpr std::size_t kKeyEntrySize = 4;
inline constexpr std::size_t kDelimiterPairsSize = 40;
// The editor addresses the code area and the file with 16-bit offsets.
inline constexpr std::size_t kMaxCodeArea = 16384;
inline constexpr std::size_t kMaxImageSize = 65535;

// Lays the key tables and the code they reach out as the file's image;
// false when the code area or the image would pass its limit.
bool BuildConfigImage(const Compile& c, std::vector<std::uint8_t>& image);

}  // namespace kora

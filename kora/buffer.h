// SPDX-License-Identifier: MIT
// A growable block of bytes, the storage of the name table and the code
// generator. Each buffer belongs to one phase, which alone calls these
// functions on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kora {

// Lengths and capacities are 16-bit: the configuration file addresses
// everything with 16-bit offsets.
struct GrowableBuffer {
  std::vector<std::uint8_t> block;  // always `capacity` bytes
  std::uint16_t used = 0;
  std::uint16_t capacity = 0;
};

// No buffer ever grows past this size.
inline constexpr std::size_t kBufferLimit = 65535;

// Empties the buffer and gives it `capacity` zero bytes.
void ResetBuffer(GrowableBuffer& buffer, std::uint16_t capacity);

// The capacity GrowBuffer gives a buffer that must hold `needed` bytes.
constexpr std::size_t GrownCapacity(std::size_t capacity, std::size_t needed) {
  return capacity >= needed ? capacity : std::min(capacity + needed, kBufferLimit);
}

// What a buffer's growth calls when it would pass kBufferLimit: a stop
// that never returns (it ends the compile as exhausted memory).
struct OutOfMemoryHook {
  void (*stop)(void* context);
  void* context;
};

// GrowBuffer where the buffer holds fewer than `needed` bytes.
void EnlargeBuffer(OutOfMemoryHook out_of_memory, GrowableBuffer& buffer, std::size_t needed);

// Makes room for `needed` bytes in all; a size past kBufferLimit calls the
// hook. Inline, as the appends below: the compile makes room a few bytes
// at a time, and growing is rare.
inline void GrowBuffer(OutOfMemoryHook out_of_memory, GrowableBuffer& buffer, std::size_t needed) {
  if (buffer.capacity < needed) EnlargeBuffer(out_of_memory, buffer, needed);
}

// Appends bytes to the end of a buffer, growing it first.
inline void AppendBytes(OutOfMemoryHook out_of_memory, GrowableBuffer& buffer,
                        const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  GrowBuffer(out_of_memory, buffer, buffer.used + count);
  std::memcpy(buffer.block.data() + buffer.used, bytes, count);
  buffer.used = static_cast<std::uint16_t>(buffer.used + count);
}
inline void AppendByte(OutOfMemoryHook out_of_memory, GrowableBuffer& buffer, std::uint8_t byte) {
  GrowBuffer(out_of_memory, buffer, buffer.used + 1u);
  buffer.block[buffer.used] = byte;
  buffer.used = static_cast<std::uint16_t>(buffer.used + 1);
}

}  // namespace kora

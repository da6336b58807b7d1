// SPDX-License-Identifier: MIT
#include "buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kora {

void ResetBuffer(GrowableBuffer& buffer, std::uint16_t capacity) {
  buffer.block.assign(capacity, 0);
  buffer.capacity = capacity;
  buffer.used = 0;
}

void EnlargeBuffer(OutOfMemoryHook out_of_memory, GrowableBuffer& buffer, std::size_t needed) {
  if (needed > kBufferLimit) {
    out_of_memory.stop(out_of_memory.context);
    std::abort();  // a stop that returned: the buffer cannot hold the bytes
  }
  buffer.capacity = static_cast<std::uint16_t>(GrownCapacity(buffer.capacity, needed));
  // A buffer that grows once tends to grow again: its block is moved once,
  // to room for the limit, and later growth only extends it in place.
  if (buffer.block.capacity() < kBufferLimit) buffer.block.reserve(kBufferLimit);
  buffer.block.resize(buffer.capacity);
}

}  // namespace kora

#include "buffer.h"

#include <algorithm>
#include <cstring>

#include "diagnostics.h"

namespace kora {

void ResetBuffer(GrowableBuffer& buffer, std::uint16_t capacity) {
  buffer.block.assign(capacity, 0);
  buffer.capacity = capacity;
  buffer.used = 0;
}

void GrowBuffer(Compile& c, GrowableBuffer& buffer, std::size_t needed) {
  if (buffer.capacity >= needed) return;
  if (needed > kBufferLimit) OutOfMemory(c);
  buffer.capacity = static_cast<std::uint16_t>(std::min(buffer.capacity + needed, kBufferLimit));
  buffer.block.resize(buffer.capacity);
}

void AppendBytes(Compile& c, GrowableBuffer& buffer, const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  GrowBuffer(c, buffer, buffer.used + count);
  std::memcpy(buffer.block.data() + buffer.used, bytes, count);
  buffer.used = static_cast<std::uint16_t>(buffer.used + count);
}

void AppendByte(Compile& c, GrowableBuffer& buffer, std::uint8_t byte) { AppendBytes(c, buffer, &byte, 1); }

}  // namespace kora

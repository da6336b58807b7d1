// Reads arbitrary bytes as a message stream: a verdict, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  msgview::StreamResult result = msgview::ReadStream(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const msgview::Message& message : result.messages) (void)msgview::FormatMessage(message);
  if (!result.ok && result.fault_offset > size) __builtin_trap();
  return 0;
}

// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a message stream: a verdict, never a crash. The
// same bytes fed in pieces give the same messages and the same verdict, and
// no printed line holds a control character other than the tab.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/printable.h"
#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  msgview::StreamResult result = msgview::ReadStream(bytes);
  std::vector<std::string> lines;
  for (const msgview::Message& message : result.messages) {
    lines.push_back(msgview::FormatMessage(message));
    if (common::FirstShownEscaped(lines.back(), 0) != lines.back().size()) __builtin_trap();
  }
  if (!result.ok && result.fault_offset > size) __builtin_trap();

  const std::size_t piece = size == 0 ? 1 : data[0] % 13 + 1;
  msgview::StreamReader reader;
  std::size_t delivered = 0;
  for (std::size_t at = 0; at < size; at += piece) {
    const bool going =
        msgview::StreamFeed(reader, bytes.substr(at, piece), [&](const msgview::Message& message) {
          if (delivered >= lines.size() || msgview::FormatMessage(message) != lines[delivered])
            __builtin_trap();
          ++delivered;
        });
    if (!going) break;
  }
  if (msgview::StreamEnd(reader) != result.ok || delivered != lines.size()) __builtin_trap();
  if (!result.ok && (reader.fault_offset != result.fault_offset || reader.fault != result.fault))
    __builtin_trap();
  return 0;
}

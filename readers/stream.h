// Reading the filters' message stream: the signature, then records naming a
// file or carrying a message at a line and column, then the end record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgview {

struct Message {
  std::string file;  // empty: the message belongs to no file
  unsigned line = 0;
  unsigned column = 0;
  std::string text;
};

struct StreamResult {
  std::vector<Message> messages;  // those read before any fault
  bool ok = false;
  std::size_t fault_offset = 0;
  std::string fault;  // what is wrong at fault_offset
};

StreamResult ReadStream(std::string_view bytes);

// "file:line:col: text", or "line:col: text" for a message of no file.
std::string FormatMessage(const Message& message);

}  // namespace msgview

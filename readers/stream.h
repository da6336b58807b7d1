// SPDX-License-Identifier: MIT
// Reading the filters' message stream: the signature, then records naming a
// file or carrying a message at a line and column, then the end record. The
// reader takes the stream piece by piece as it arrives and keeps only the
// record it is in, so an endless stream costs no more memory than a short
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The longest file name or message text a stream may hold. The filters
// write at most 132 bytes; a longer field is a fault, so that a stream
// without its byte 0 cannot fill the memory.
inline constexpr std::size_t kFieldLimit = 65536;

// Where a reader is in the stream.
enum class StreamPart { kSignature, kRecordKind, kFileName, kNumbers, kText, kEnded, kFault };

// The state of one stream's reading, fed with StreamFeed and closed with
// StreamEnd.
struct StreamReader {
  StreamPart part = StreamPart::kSignature;
  std::size_t offset = 0;        // of the next byte fed
  std::size_t record = 0;        // where the record being read begins
  std::string field;             // the signature, file name or text so far
  unsigned numbers_read = 0;     // bytes of a message's line and column
  Message message;               // its file is the one named last
  std::size_t fault_offset = 0;  // with StreamPart::kFault
  std::string fault;             // what is wrong at fault_offset
};

// Reads the next bytes of the stream and calls `deliver` with each message
// completed in them. Returns false once the stream has a fault; the bytes
// after it are not looked at.
bool StreamFeed(StreamReader& reader, std::string_view bytes,
                const std::function<void(const Message&)>& deliver);

// The stream has ended: false unless its last byte was the end record.
bool StreamEnd(StreamReader& reader);

struct StreamResult {
  std::vector<Message> messages;  // those read before any fault
  bool ok = false;
  std::size_t fault_offset = 0;
  std::string fault;  // what is wrong at fault_offset
};

// A whole stream held in memory, read at once.
StreamResult ReadStream(std::string_view bytes);

// The file a message belongs to, without the blanks the tools leave around
// it; empty for a message of no file.
std::string FileName(const Message& message);

// What a message of no file is printed behind: a program's name, as tools
// print messages about no file, so editors show the text and open nothing.
inline constexpr char kNoFilePrefix[] = "msgview: ";

// One line that Vim's default 'errorformat' and Emacs' compilation mode both
// read: "file:line:col: text", or "msgview: text" for a message of no file.
// Control bytes in the name and text are shown as \ooo, so that none reaches
// the terminal and the message stays one line.
std::string FormatMessage(const Message& message);

}  // namespace msgview

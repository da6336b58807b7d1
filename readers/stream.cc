// SPDX-License-Identifier: MIT
#include "stream.h"

#include <cstring>

#include "common/printable.h"
#include "format/message_stream.h"

namespace msgview {

namespace {

// The limit is spelled out as 65536 in the two length faults of StreamFeed, so changing the
// constant alone stops the build here until those texts follow.
static_assert(kFieldLimit == 65536, "the fault messages name the limit");

// Leaves the reader in kFault, where StreamFeed consumes nothing and StreamEnd answers false
// without calling Fail again, so the first fault's offset and text survive. The result is false so
// that callers can return it directly.
bool Fail(StreamReader& reader, std::size_t offset, const char* what) {
  reader.part = StreamPart::kFault;
  reader.fault_offset = offset;
  reader.fault = what;
  return false;
}

// Adds the bytes before the next byte 0 to the field being read, unless
// the field would grow past kFieldLimit. Returns the count of bytes taken,
// the byte 0 included when it was found; 0 when the field is too long.
std::size_t TakeField(StreamReader& reader, std::string_view bytes, bool& complete) {
  const std::size_t zero = bytes.find('\0');
  complete = zero != std::string_view::npos;
  const std::size_t length = complete ? zero : bytes.size();
  // The field never exceeds the limit, so the subtraction cannot wrap. A field of exactly 65536
  // bytes still passes, and its byte 0 may come in the next piece: length is then 0 and the result
  // 1. As callers pass at least one byte, 0 can only mean too long.
  if (length > kFieldLimit - reader.field.size()) return 0;
  reader.field.append(bytes.data(), length);
  return complete ? length + 1 : length;
}

}  // namespace

bool StreamFeed(StreamReader& reader, std::string_view bytes,
                const std::function<void(const Message&)>& deliver) {
  while (!bytes.empty()) {
    std::size_t used = 1;
    const auto byte = static_cast<std::uint8_t>(bytes[0]);
    switch (reader.part) {
      case StreamPart::kFault:
        return false;
      case StreamPart::kSignature:
        // The signature may arrive in several pieces; it gathers in the field and is compared only
        // once whole.
        used = std::min(bytes.size(), kora::kStreamSignatureSize - reader.field.size());
        reader.field.append(bytes.data(), used);
        if (reader.field.size() == kora::kStreamSignatureSize) {
          if (std::memcmp(reader.field.data(), kora::kStreamSignature,
                          kora::kStreamSignatureSize) != 0)
            return Fail(reader, 0, "missing signature \"HV#PIP#OK\"");
          reader.part = StreamPart::kRecordKind;
        }
        break;
      case StreamPart::kRecordKind:
        // Kept so that a fault found later in the record, even in another piece, points at its
        // kind byte.
        reader.record = reader.offset;
        // The field still holds the signature or what the last swap left in it; without this the
        // next name or text would be appended to that.
        reader.field.clear();
        if (byte == kora::kMsgEnd) {
          reader.part = StreamPart::kEnded;
        } else if (byte == kora::kMsgNewFile) {
          reader.part = StreamPart::kFileName;
        } else if (byte == kora::kMsgText) {
          reader.part = StreamPart::kNumbers;
          reader.numbers_read = 0;
          // The number bytes are OR-ed in, so both must start from zero.
          reader.message.line = reader.message.column = 0;
        } else {
          return Fail(reader, reader.record, "unknown record kind");
        }
        break;
      case StreamPart::kNumbers: {
        unsigned& number = reader.numbers_read < 2 ? reader.message.line : reader.message.column;
        number |= static_cast<unsigned>(byte) << (reader.numbers_read % 2 * 8);
        if (++reader.numbers_read == 4) reader.part = StreamPart::kText;
        break;
      }
      case StreamPart::kFileName:
      case StreamPart::kText: {
        bool complete = false;
        used = TakeField(reader, bytes, complete);
        const bool name = reader.part == StreamPart::kFileName;
        if (used == 0) {
          return Fail(
              reader, reader.record,
              name ? "file name longer than 65536 bytes" : "message text longer than 65536 bytes");
        }
        // Leaves only the switch: the bytes taken are still counted below, and the next piece
        // continues the same field.
        if (!complete) break;
        // A name stays in the message for every text record until another name replaces it.
        if (name) {
          reader.message.file.swap(reader.field);
        } else {
          reader.message.text.swap(reader.field);
          deliver(reader.message);
        }
        reader.part = StreamPart::kRecordKind;
        break;
      }
      case StreamPart::kEnded:
        return Fail(reader, reader.offset, "bytes after the end record");
    }
    reader.offset += used;
    bytes.remove_prefix(used);
  }
  return true;
}

// Only kEnded is a proper end; each other state names what was cut off. An empty stream is still
// in kSignature and so lacks its signature.
bool StreamEnd(StreamReader& reader) {
  switch (reader.part) {
    case StreamPart::kEnded:
      return true;
    case StreamPart::kFault:
      return false;
    case StreamPart::kSignature:
      return Fail(reader, 0, "missing signature \"HV#PIP#OK\"");
    case StreamPart::kRecordKind:
      return Fail(reader, reader.offset, "stream ends without an end record");
    case StreamPart::kFileName:
      return Fail(reader, reader.record, "file name without its terminating zero");
    case StreamPart::kNumbers:
      return Fail(reader, reader.record, "message record cut short");
    case StreamPart::kText:
      return Fail(reader, reader.record, "message text without its terminating zero");
  }
  return false;
}

// The result of StreamFeed can be dropped because StreamEnd also answers false after a fault.
// Messages are copied, since the reader reuses its own for the next record.
StreamResult ReadStream(std::string_view bytes) {
  StreamResult result;
  StreamReader reader;
  StreamFeed(reader, bytes,
             [&result](const Message& message) { result.messages.push_back(message); });
  result.ok = StreamEnd(reader);
  result.fault_offset = reader.fault_offset;
  result.fault = reader.fault;
  return result;
}

std::string FileName(const Message& message) {
  const std::string_view blanks = " \t";
  const std::size_t first = message.file.find_first_not_of(blanks);
  // A name of blanks alone counts as no file.
  if (first == std::string::npos) return {};
  // For " src/a.c" and a tab, first is 1 and the last non-blank is 7, so 7 + 1 - 1 = 7 characters
  // remain.
  return message.file.substr(first, message.file.find_last_not_of(blanks) + 1 - first);
}

std::string FormatMessage(const Message& message) {
  const std::string file = FileName(message);
  std::string line;
  if (file.empty()) {
    line = kNoFilePrefix;
  } else {
    common::AppendPrintable(line, file);
    line += ":" + std::to_string(message.line) + ":" + std::to_string(message.column) + ": ";
  }
  common::AppendPrintable(line, message.text);
  return line;
}

}  // namespace msgview

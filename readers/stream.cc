#include "stream.h"

#include "format/message_stream.h"

namespace msgview {

namespace {

struct Cursor {
  std::string_view bytes;
  std::size_t at = 0;
  bool AtEnd() const { return at >= bytes.size(); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(bytes[at++]); }
};

// A zero-terminated field; false when the stream ends before its zero.
bool ReadTerminated(Cursor& in, std::string& field) {
  std::size_t zero = in.bytes.find('\0', in.at);
  if (zero == std::string_view::npos) return false;
  field.assign(in.bytes.substr(in.at, zero - in.at));
  in.at = zero + 1;
  return true;
}

bool ReadNumber(Cursor& in, unsigned& value) {
  if (in.bytes.size() - in.at < 2) return false;
  value = in.Byte();
  value |= static_cast<unsigned>(in.Byte()) << 8;
  return true;
}

}  // namespace

StreamResult ReadStream(std::string_view bytes) {
  StreamResult result;
  auto fail = [&result](std::size_t offset, const char* what) {
    result.fault_offset = offset;
    result.fault = what;
    return result;
  };
  if (bytes.size() < kora::kStreamSignatureSize || bytes.substr(0, kora::kStreamSignatureSize) != std::string_view(kora::kStreamSignature, kora::kStreamSignatureSize)) {
    return fail(0, "missing signature \"HV#PIP#OK\"");
  }
  Cursor in{bytes, kora::kStreamSignatureSize};
  std::string file;
  for (;;) {
    std::size_t record = in.at;
    if (in.AtEnd()) return fail(record, "stream ends without an end record");
    std::uint8_t kind = in.Byte();
    if (kind == kora::kMsgEnd) {
      if (!in.AtEnd()) return fail(in.at, "bytes after the end record");
      result.ok = true;
      return result;
    }
    if (kind == kora::kMsgNewFile) {
      if (!ReadTerminated(in, file)) return fail(record, "file name without its terminating zero");
    } else if (kind == kora::kMsgText) {
      Message message;
      message.file = file;
      if (!ReadNumber(in, message.line) || !ReadNumber(in, message.column)) {
        return fail(record, "message record cut short");
      }
      if (!ReadTerminated(in, message.text)) return fail(record, "message text without its terminating zero");
      result.messages.push_back(std::move(message));
    } else {
      return fail(record, "unknown record kind");
    }
  }
}

std::string FormatMessage(const Message& message) {
  std::string line;
  if (!message.file.empty()) line = message.file + ":";
  return line + std::to_string(message.line) + ":" + std::to_string(message.column) + ": " + message.text;
}

}  // namespace msgview

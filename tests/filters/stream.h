// Helpers to write expected message streams in tests.
#ifndef KORA_TESTS_FILTERS_STREAM_H
#define KORA_TESTS_FILTERS_STREAM_H

#include <cstdint>
#include <string>

// The 10 signature bytes.
inline std::string Signature() { return std::string("HV#PIP#OK", 9) + '\0'; }

// A `MsgNewFile` record.
inline std::string NF(const std::string& Name) { return '\0' + Name + '\0'; }

// A `MsgText` record at line `LineNo`, column 1.
inline std::string TX(uint16_t LineNo, const std::string& Text) {
  std::string r;
  r += '\x01';
  r += static_cast<char>(LineNo & 0xFF);
  r += static_cast<char>(LineNo >> 8);
  r += '\x01';
  r += '\0';
  return r + Text + '\0';
}

// A complete stream around the given records.
inline std::string Stream(const std::string& Records) { return Signature() + Records + '\x7F'; }

#endif

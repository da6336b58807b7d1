// SPDX-License-Identifier: MIT
#include "codegen.h"

#include <cstring>
#include <string>
#include <vector>

#include "actions.h"
#include "common/ascii.h"
#include "compile.h"
#include "diagnostics.h"
#include "format/krb_layout.h"
#include "names.h"
#include "parser.h"

namespace kora {

namespace {

constexpr char kUndefinedSymbol[] = "Undefined symbol '%s'.";
constexpr char kUnsupportedUsage[] = "Unsupported command usage";
constexpr char kOutOfRange[] = "Numeric constant in string literal out of range";
constexpr char kNullCharacter[] = "Null character in string literal";
constexpr char kInvalidNumber[] = "Invalid number '%s'.";
constexpr char kMacroRedefinition[] = "Redefinition of macro '%s'.";

// Escape letters and the byte each stands for; "n" gives a carriage return
// like "r", which is what the editor inserts for a line break.
struct EscapeLetter {
  char letter;
  std::uint8_t value;
};
constexpr EscapeLetter kEscapeLetters[] = {
    {'a', 7}, {'b', 8}, {'f', 12}, {'n', 13}, {'r', 13}, {'t', 9}, {'v', 11},
};

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool IsDigit(char ch) { return common::IsAsciiDigit(static_cast<unsigned char>(ch)); }

void ClearParam(CodeGen& code) {
  code.ParamBuffer.used = 0;
  code.ParamKind = ParamNone;
  code.param_count = 0;
}

// The name of a call, as a message names it: its text in NamePool,
// zero-terminated.
const char* CallName(const NameTable& names, std::uint16_t name) {
  return PoolNameView(names, name).data();
}

// A use of a name that is neither built in nor a macro: the end byte keeps
// CommandList from being empty, so the assignment does not also report
// "Nothing defined".
const char* EmitUndefined(Compile& c, std::uint16_t name) {
  AppendByte(OutOfMemoryStop(c), c.code.CommandList, kOpEnd);
  return FormatMessage(c.diagnostics, kUndefinedSymbol, CallName(c.names, name));
}

// A call of a built-in command: parameter count, name item, call end, and
// one more call end after a parameter.
void AppendCall(Compile& c, const Symbol& symbol, int params) {
  const char* name = kCommandTable[symbol.value].name;
  const std::size_t length = std::strlen(name);
  const std::size_t size = length + (params > 0 ? 5 : 4);
  GrowableBuffer& list = c.code.CommandList;
  GrowBuffer(OutOfMemoryStop(c), list, list.used + size);
  std::uint8_t* call = list.block.data() + list.used;
  call[0] = static_cast<std::uint8_t>(kOpSmallNumber + params);
  call[1] = kOpCommandName;
  std::memcpy(call + 2, name, length);
  call[length + 2] = 0;
  call[length + 3] = kOpCallEnd;
  if (params > 0) call[length + 4] = kOpCallEnd;
  list.used = static_cast<std::uint16_t>(list.used + size);
}

// The item of the recorded parameter: a string, a small number in one byte,
// or a number in its 4-byte form.
void AppendParamItem(Compile& c) {
  const GrowableBuffer& param = c.code.ParamBuffer;
  GrowableBuffer& list = c.code.CommandList;
  if (c.code.ParamKind == ParamString) {
    AppendByte(OutOfMemoryStop(c), list, kOpString);
    AppendBytes(OutOfMemoryStop(c), list, param.block.data(), param.used);
    return;
  }
  const unsigned value = param.used >= 2 ? param.block[0] | param.block[1] << 8 : 0;
  if (value <= 9) {
    AppendByte(OutOfMemoryStop(c), list, static_cast<std::uint8_t>(kOpSmallNumber + value));
  } else {
    const std::uint8_t item[] = {kOpNumber, static_cast<std::uint8_t>(value & 0xFF),
                                 static_cast<std::uint8_t>(value >> 8), 0, 0};
    AppendBytes(OutOfMemoryStop(c), list, item, sizeof item);
  }
}

void RecordNumber(Compile& c, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                 static_cast<std::uint8_t>(value >> 8)};
  AppendBytes(OutOfMemoryStop(c), c.code.ParamBuffer, bytes, 2);
  c.code.ParamKind = ParamNumber;
  ++c.code.param_count;
}

// The text of a string literal without its quotes, decoded and appended to
// the buffer; `out_of_range` is set when an escape's value does not fit in a
// byte.
void DecodeString(Compile& c, GrowableBuffer& out, std::string_view inner, bool& out_of_range) {
  out_of_range = false;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\') {
      AppendByte(OutOfMemoryStop(c), out, static_cast<std::uint8_t>(inner[i]));
      continue;
    }
    if (i + 1 == inner.size()) {  // a backslash with nothing behind it
      AppendByte(OutOfMemoryStop(c), out, '\\');
      break;
    }
    const char escape = inner[++i];
    unsigned value = static_cast<unsigned char>(escape);
    if (escape >= '0' && escape <= '7') {
      value = 0;
      std::size_t digits = 0;
      for (; digits < 3 && i < inner.size() && inner[i] >= '0' && inner[i] <= '7'; ++digits, ++i) {
        value = value * 8 + static_cast<unsigned>(inner[i] - '0');
      }
      --i;
    } else if (escape == 'x') {
      // Any number of digits; the value only has to be known up to 256.
      value = 0;
      for (; i + 1 < inner.size() && HexDigit(inner[i + 1]) >= 0; ++i) {
        value = value * 16 + static_cast<unsigned>(HexDigit(inner[i + 1]));
        if (value > 256) value = 256 + (value & 0xFF);
      }
    } else {
      for (const EscapeLetter& letter : kEscapeLetters) {
        if (letter.letter == escape) value = letter.value;
      }
    }
    if (value > 255) out_of_range = true;
    AppendByte(OutOfMemoryStop(c), out, static_cast<std::uint8_t>(value & 0xFF));
  }
}

}  // namespace

// command name = identifier: the name waits on NameStack for its call.
const char* PushCommandName(Compile& c) {
  PushName(c.names, OutOfMemoryStop(c), ShiftedText(c));
  return nullptr;
}

// parameter = number: decimal or "0x" hexadecimal, kept to 16 bits.
const char* NumberParam(Compile& c) {
  const std::string_view text = ShiftedText(c);
  std::uint16_t value = 0;
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    for (std::size_t i = 2; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
      value = static_cast<std::uint16_t>(value * 16 + HexDigit(text[i]));
    }
  } else {
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
    if (i < text.size() && (text[i] == '.' || text[i] == 'e' || text[i] == 'E')) {
      RecordNumber(c, 0);
      return FormatMessage(c.diagnostics, kInvalidNumber);
    }
  }
  RecordNumber(c, value);
  return nullptr;
}

// parameter = string: decodes the escapes; one character in single quotes
// is the number of its code.
const char* StringParam(Compile& c) {
  const std::string_view text = ShiftedText(c);
  const char quote = text.empty() ? '\0' : text[0];
  std::string_view inner = text.empty() ? text : text.substr(1);
  // A literal that ran into the end of its line (already reported by the
  // lexer) has no closing quote: its text is all that follows the opening.
  const bool closed = !inner.empty() && inner.back() == quote &&
                      (inner.size() < 2 || inner[inner.size() - 2] != '\\');
  if (closed) inner.remove_suffix(1);

  bool out_of_range = false;
  GrowableBuffer& param = c.code.ParamBuffer;
  const std::size_t base = param.used;
  DecodeString(c, param, inner, out_of_range);
  const bool character = quote == '\'' && param.used == 1;
  bool null_character = false;
  if (!character) {
    // Every reader of an OpString item stops at its first zero byte, so the
    // text is cut there and the item stays one item.
    const void* zero =
        param.used > base ? std::memchr(param.block.data() + base, 0, param.used - base) : nullptr;
    null_character = zero != nullptr;
    if (null_character)
      param.used =
          static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(zero) - param.block.data());
  }
  AppendByte(OutOfMemoryStop(c), param, 0);
  c.code.ParamKind = character ? ParamNumber : ParamString;
  ++c.code.param_count;
  if (out_of_range) return FormatMessage(c.diagnostics, kOutOfRange);
  if (null_character) return FormatMessage(c.diagnostics, kNullCharacter);
  return nullptr;
}

// macro command = command name: a built-in call, or a macro's code copied in
// place without its end byte.
const char* EmitCommand(Compile& c) {
  const std::uint16_t name = PopName(c.names);
  const Symbol& symbol = *SymbolAt(c.names, OutOfMemoryStop(c), name);
  switch (symbol.kind) {
    case SymbolKind::Undefined:
      return EmitUndefined(c, name);
    case SymbolKind::Code: {
      const GrowableBuffer& store = c.names.CodeStore;
      const std::size_t available = symbol.value < store.used ? store.used - symbol.value : 0;
      const std::uint16_t length = CodeLength(store.block.data() + symbol.value, available);
      // Copied straight from CodeStore: growing CommandList moves only
      // CommandList's own block.
      if (length > 1)
        AppendBytes(OutOfMemoryStop(c), c.code.CommandList, store.block.data() + symbol.value,
                    length - 1u);
      return nullptr;
    }
    case SymbolKind::EditorCommand:
    case SymbolKind::EnvironmentCommand:
      AppendCall(c, symbol, 0);
      return nullptr;
  }
  return nullptr;
}

// macro command = command name "(" parameter ")": a built-in call with its
// one parameter; macros take no parameters.
const char* EmitCommandWithParam(Compile& c) {
  const std::uint16_t name = PopName(c.names);
  const Symbol& symbol = *SymbolAt(c.names, OutOfMemoryStop(c), name);
  if (c.code.ParamKind == ParamNone || c.code.param_count > 1) {
    ClearParam(c.code);
    return FormatMessage(c.diagnostics, kUnsupportedUsage);
  }
  switch (symbol.kind) {
    case SymbolKind::Undefined:
      ClearParam(c.code);
      return EmitUndefined(c, name);
    case SymbolKind::Code:
      ClearParam(c.code);
      return FormatMessage(c.diagnostics, kUnsupportedUsage);
    case SymbolKind::EditorCommand:
    case SymbolKind::EnvironmentCommand:
      break;
  }
  AppendParamItem(c);
  AppendCall(c, symbol, 1);
  ClearParam(c.code);
  return nullptr;
}

// macro definition: the body becomes the code of a new name.
const char* DefineMacro(Compile& c) {
  const std::uint16_t name = PopName(c.names);
  Symbol& symbol = *SymbolAt(c.names, OutOfMemoryStop(c), name);
  if (symbol.kind != SymbolKind::Undefined) {
    ClearCommandList(c.code);
    return FormatMessage(c.diagnostics, kMacroRedefinition, CallName(c.names, name));
  }
  DefineCode(symbol, StoreCommandList(c));
  return nullptr;
}

void InitCodeGen(CodeGen& code) {
  ResetBuffer(code.CommandList, kCommandListSize);
  ResetBuffer(code.ParamBuffer, kParamBufferSize);
  code.ParamKind = ParamNone;
  code.param_count = 0;
}

std::uint16_t StoreCommandList(Compile& c) {
  GrowableBuffer& list = c.code.CommandList;
  AppendByte(OutOfMemoryStop(c), list, kOpEnd);
  const std::uint16_t offset =
      AppendCode(c.names, OutOfMemoryStop(c), list.block.data(), list.used);
  list.used = 0;
  return offset;
}

void ClearCommandList(CodeGen& code) { code.CommandList.used = 0; }

}  // namespace kora

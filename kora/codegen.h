// SPDX-License-Identifier: MIT
// Byte code of commands and macros: the code of the key assignment or macro
// body being compiled, and the parameter of the call being compiled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer.h"

namespace kora {

struct Compile;

inline constexpr std::uint16_t kCommandListSize = 1024;
inline constexpr std::uint16_t kParamBufferSize = 256;

enum ParamKinds : std::uint8_t {
  ParamNone = 0,    // ParamBuffer holds nothing
  ParamString = 1,  // the decoded text and its zero byte
  ParamNumber = 2,  // a 16-bit number, low byte first
};

struct CodeGen {
  GrowableBuffer CommandList;  // code of the assignment or macro body being compiled
  GrowableBuffer ParamBuffer;  // the encoded parameter of the call being compiled
  ParamKinds ParamKind = ParamNone;
  int param_count = 0;  // parameters recorded for the call being compiled
};

// Empties the buffers; called once per compile before the parse.
void InitCodeGen(CodeGen& code);

// Ends the code compiled so far, stores it as a finished sequence and
// empties CommandList: the offset of the sequence in CodeStore.
std::uint16_t StoreCommandList(Compile& c);

// Forgets the code compiled so far.
void ClearCommandList(CodeGen& code);

}  // namespace kora

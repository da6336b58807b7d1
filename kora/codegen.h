// Byte code of commands and macros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "krb_format.h"

namespace kora {

enum ParamKinds : std::uint8_t {
  ParamNone = 0,    // ParamBuffer holds nothing
  ParamString = 1,  // the decoded text and its zero byte
  ParamNumber = 2,  // a 16-bit number, low byte first
};

struct CodeGen {
  ParamKinds ParamKind = ParamNone;
  int ParamCount = 0;  // parameters recorded for the call being compiled
};

}  // namespace kora

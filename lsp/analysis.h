// SPDX-License-Identifier: MIT
// What the server knows about one document: the compiler's messages and
// the warnings only the server gives, and the outline the compiler recorded
// (what it read after its repair). This is the one place that runs the
// compiler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kora/outline.h"

namespace lsp {

// Byte offsets in the document, end one past the last byte.
using ByteRange = kora::Span;

enum class Severity { kError = 1, kWarning = 2 };

struct Related {
  ByteRange range;
  std::string message;
};

struct Finding {
  ByteRange range;
  Severity severity = Severity::kError;
  std::string message;
  std::vector<Related> related;
};

// What the compiler read, its spans in document offsets: tokens, comments,
// repairs, key assignments, macros and uses.
using Outline = kora::Outline;

struct Analysis {
  std::vector<Finding> findings;
  Outline outline;
};

// Compiles the document in memory (nothing is read or written) and
// collects what the features need. `file_name` is the name the compiler's
// messages print.
Analysis Analyze(std::string_view document, const std::string& file_name);

// The built-in vocabulary, as the compiler has it.
struct BuiltinCommand {
  const char* name;
  int row;
  bool environment;  // a command of the development environment, not the editor
};
const std::vector<BuiltinCommand>& BuiltinCommands();
// The built-in command of a name (any case), or none.
const BuiltinCommand* FindBuiltin(std::string_view name);
// The named keys, "F1" to "F12" included.
const std::vector<std::string>& KeyNames();

// The compiler's case-insensitive comparison of names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace lsp

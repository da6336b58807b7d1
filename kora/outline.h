// SPDX-License-Identifier: MIT
// The outline of a compile: what the parse read, after the repair, as it
// read it. Every shifted token with its terminal, the comments, each repair,
// the key assignments with the codes they bind, the macro definitions and
// every command or macro use with what it resolved to. A program that shows
// a script (the language server) asks for it by pointing Compile::outline at
// an empty one; the command line leaves it null and records nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "lexer.h"
#include "symbols.h"

namespace kora {

struct Compile;
struct RepairDecision;

// How a shifted token came into the parse.
enum class TokenOrigin : std::uint8_t {
  kRead,      // as the lexer delivered it
  kInserted,  // put in by the repair in front of the next token (empty span)
  kReplaced,  // the lexer's token, read as another terminal by the repair
};

struct OutlineToken {
  int terminal = 0;
  Span span;
  TokenOrigin origin = TokenOrigin::kRead;
};

enum class RepairEdit : std::uint8_t { kGaveUp, kInserted, kReplaced, kDeleted };

// One repair: the terminal inserted before `token`, the terminal `token` was
// read as, or `token` skipped. `diagnostic` is its message's index in
// Diagnostics::reported.
struct OutlineRepair {
  RepairEdit edit = RepairEdit::kGaveUp;
  int terminal = 0;
  Span token;
  std::size_t diagnostic = 0;
};

struct OutlineMacro {
  Span name;
  Span body;   // the command list
  Span whole;  // from MACRO to the final ";"
  bool in_effect = false;  // false for a redefinition the compiler refused
};

enum class UseTarget : std::uint8_t {
  kUndefined,
  kEditorCommand,
  kEnvironmentCommand,
  kMacro,
};

struct OutlineUse {
  Span name;
  UseTarget target = UseTarget::kUndefined;
  // The row of a built-in command, the index in Outline::macros of a macro.
  std::uint32_t index = 0;
  // One more than the index in Diagnostics::reported of the error reported
  // at this use ("Undefined symbol"), 0 for none.
  std::uint32_t error = 0;
};

// One key of a sequence: the codes it stands for (none for a text that
// names no key, up to three for the forms of a letter after "^").
struct OutlineKeyStep {
  Span span;  // modifiers and a "^" or "@" included
  std::uint16_t codes[3] = {};
  std::uint8_t code_count = 0;
};

struct OutlineAssignment {
  Span keys;      // the key sequence
  Span commands;  // what follows the ":"
  Span whole;     // to the final ";"
  std::uint32_t first_step = 0;  // in Outline::steps
  std::uint32_t step_count = 0;
  std::uint8_t table = 0;  // the key table of the last key
  bool in_effect = false;  // the binding was made (no error refused it)
};

// What the recording keeps between the actions of one phrase.
struct OutlineProgress {
  int specifier_start = -1;  // token index of the key specifier being read
  std::uint8_t modifiers = 0;
  int last_key_token = -1;
  int macro_start = -1;
  TokenOrigin next_origin = TokenOrigin::kRead;
  // The names waiting for their call: token index and NamePool offset.
  std::vector<std::pair<int, std::uint16_t>> names;
  // The macros in effect by the CodeStore offset of their code, which
  // grows with each definition: (offset, index in Outline::macros).
  std::vector<std::pair<std::uint16_t, std::uint32_t>> macro_by_code;
};

struct Outline {
  std::vector<OutlineToken> tokens;  // in the order shifted, the end of text last
  std::vector<Span> comments;
  std::vector<OutlineRepair> repairs;
  std::vector<OutlineMacro> macros;
  std::vector<OutlineUse> uses;
  std::vector<OutlineKeyStep> steps;
  std::vector<OutlineAssignment> assignments;
  OutlineProgress progress;
};

// The hooks, each called only when Compile::outline is set and the parse
// reports (never in the repair's trials).
void NoteAction(Compile& c, int action, const char* message);
void NoteRepair(Compile& c, const RepairDecision& decision, Span token);

void NoteComment(Outline& o, Span comment);

// The end of text that holds a comment, a MACRO: what a shift also notes.
void NoteSpecialShift(Outline& o, int terminal, Span span);

// Called at every shift, so kept inline: one push for the token, the rest
// only for the two terminals that need more.
inline void NoteShift(Outline& o, int terminal, Span span) {
  o.tokens.push_back(OutlineToken{terminal, span, o.progress.next_origin});
  o.progress.next_origin = TokenOrigin::kRead;
  if (terminal == kMacro || terminal == kEof) [[unlikely]]
    NoteSpecialShift(o, terminal, span);
}

}  // namespace kora

// SPDX-License-Identifier: MIT
#include "outline.h"

#include <algorithm>
#include <string_view>

#include "compile.h"
#include "format/keycodes.h"
#include "names.h"
#include "parser.h"
#include "repair.h"

namespace kora {

namespace {

std::string_view TextAt(const Compile& c, Span span) {
  const auto& text = c.lexer.ScriptText;
  const std::size_t end = std::min<std::size_t>(span.end, text.size());
  const std::size_t start = std::min<std::size_t>(span.start, end);
  return std::string_view(reinterpret_cast<const char*>(text.data()) + start, end - start);
}

// The span from the start of one token to the end of another; empty at the
// first one's start when the last comes before it.
Span Between(const Outline& o, int first, int last) {
  const int count = static_cast<int>(o.tokens.size());
  if (first < 0 || first >= count) return Span{};
  const Span start = o.tokens[static_cast<std::size_t>(first)].span;
  if (last < first || last >= count) return Span{start.start, start.start};
  return Span{start.start, o.tokens[static_cast<std::size_t>(last)].span.end};
}

int LastToken(const Outline& o) { return static_cast<int>(o.tokens.size()) - 1; }

// A key of the sequence ends at the shifted token: its span from where its
// specifier started (or from `first`, the "^" or "@" before it).
void AddStep(Compile& c, int first, const std::uint16_t* forms, std::size_t form_count,
             bool taken) {
  Outline& o = *c.outline;
  OutlineProgress& p = o.progress;
  const int last = LastToken(o);
  OutlineKeyStep step;
  step.span = Between(o, first < 0 ? last : first, last);
  const std::string_view text = ShiftedText(c);
  if (form_count != 0 && text.size() == 1 && IsKeyLetter(static_cast<unsigned char>(text[0]))) {
    const std::uint16_t letter = static_cast<unsigned char>(text[0]) & 31;
    for (std::size_t i = 0; i < form_count; ++i)
      step.codes[step.code_count++] = static_cast<std::uint16_t>(letter | forms[i]);
  } else if (taken) {
    // The step went into the tables: its node holds the code.
    step.codes[step.code_count++] = c.keys.CurrentKeyNode->key;
  } else if (const std::uint16_t code = KeyCodeOfText(text, p.modifiers)) {
    step.codes[step.code_count++] = code;
  }
  o.steps.push_back(step);
  if (!o.assignments.empty()) {
    OutlineAssignment& a = o.assignments.back();
    ++a.step_count;
    a.keys.end = step.span.end;
  }
  p.specifier_start = -1;
  p.modifiers = 0;
  p.last_key_token = last;
}

// Whether a key step's action put its key into the tables.
bool Taken(const Compile& c, const char* message) {
  return message == nullptr && !c.keys.assignment_dead && c.keys.CurrentKeyNode != nullptr;
}

void BeginAssignment(Compile& c, const char* message) {
  Outline& o = *c.outline;
  OutlineAssignment a;
  const int first = o.progress.specifier_start < 0 ? LastToken(o) : o.progress.specifier_start;
  a.keys = Between(o, first, first);
  a.keys.end = a.keys.start;
  a.first_step = static_cast<std::uint32_t>(o.steps.size());
  o.assignments.push_back(a);
  AddStep(c, first, nullptr, 0, Taken(c, message));
}

void EndAssignment(Compile& c, const char* message) {
  Outline& o = *c.outline;
  if (o.assignments.empty()) return;
  OutlineAssignment& a = o.assignments.back();
  const int last = LastToken(o);
  // key sequence ":" command ";": the command lies between the ":" after
  // the last key and the ";".
  a.commands = Between(o, o.progress.last_key_token + 2, last - 1);
  a.whole = Span{a.keys.start, o.tokens[static_cast<std::size_t>(last)].span.end};
  a.table = c.keys.CurrentTable;
  a.in_effect = message == nullptr && !c.keys.assignment_dead && c.keys.CurrentKeyNode != nullptr;
}

void NoteModifier(Compile& c, std::uint8_t modifier) {
  OutlineProgress& p = c.outline->progress;
  // The modifier's word is the token before its "-".
  if (p.specifier_start < 0) p.specifier_start = LastToken(*c.outline) - 1;
  p.modifiers |= modifier;
}

// The token and pool offset of the name a call or definition takes.
std::pair<int, std::uint16_t> PopNameToken(Outline& o) {
  if (o.progress.names.empty()) return {-1, 0};
  const auto name = o.progress.names.back();
  o.progress.names.pop_back();
  return name;
}

void AddUse(Compile& c, const char* message) {
  Outline& o = *c.outline;
  const auto [at, offset] = PopNameToken(o);
  if (at < 0) return;
  OutlineUse use;
  use.name = o.tokens[static_cast<std::size_t>(at)].span;
  const Symbol& symbol = *SymbolAt(c.names, OutOfMemoryStop(c), offset);
  switch (symbol.kind) {
    case SymbolKind::Undefined:
      break;
    case SymbolKind::EditorCommand:
    case SymbolKind::EnvironmentCommand:
      use.target = symbol.kind == SymbolKind::EditorCommand ? UseTarget::kEditorCommand
                                                            : UseTarget::kEnvironmentCommand;
      use.index = symbol.value;
      break;
    case SymbolKind::Code:
      if (const auto found = std::lower_bound(
              o.progress.macro_by_code.begin(), o.progress.macro_by_code.end(),
              std::pair<std::uint16_t, std::uint32_t>{symbol.value, 0});
          found != o.progress.macro_by_code.end() && found->first == symbol.value) {
        use.target = UseTarget::kMacro;
        use.index = found->second;
      }
      break;
  }
  if (message != nullptr) use.error = static_cast<std::uint32_t>(c.diagnostics.reported.size());
  o.uses.push_back(use);
}

void AddMacro(Compile& c, const char* message) {
  Outline& o = *c.outline;
  const auto [at, offset] = PopNameToken(o);
  const int last = LastToken(o);
  if (at < 0) return;
  OutlineMacro macro;
  macro.name = o.tokens[static_cast<std::size_t>(at)].span;
  // MACRO name commands [";"] END ";"
  macro.body = Between(o, at + 1, last - 2);
  macro.whole = Between(o, o.progress.macro_start < 0 ? at : o.progress.macro_start, last);
  macro.in_effect = message == nullptr;
  if (macro.in_effect) {
    const Symbol& symbol = *SymbolAt(c.names, OutOfMemoryStop(c), offset);
    o.progress.macro_by_code.emplace_back(symbol.value, static_cast<std::uint32_t>(o.macros.size()));
  }
  o.macros.push_back(macro);
  o.progress.macro_start = -1;
}

}  // namespace

void NoteAction(Compile& c, int action, const char* message) {
  static constexpr std::uint16_t kAllForms[] = {0, 64, 96};
  static constexpr std::uint16_t kEitherCase[] = {64, 96};
  Outline& o = *c.outline;
  switch (action) {
    case kBeginKeySequence:
      BeginAssignment(c, message);
      break;
    case kAddSequenceKey:
      AddStep(c, o.progress.specifier_start, nullptr, 0, Taken(c, message));
      break;
    case kAddSequenceKeyAllForms:
    case kAddSequenceKeyEitherCase: {
      // "+" "^" key: the step begins at the "^", the token before the key.
      const int first =
          (o.progress.specifier_start < 0 ? LastToken(o) : o.progress.specifier_start) - 1;
      if (action == kAddSequenceKeyAllForms) {
        AddStep(c, first, kAllForms, 3, Taken(c, message));
      } else {
        AddStep(c, first, kEitherCase, 2, Taken(c, message));
      }
      break;
    }
    case kClearModifiers:
      if (o.progress.specifier_start < 0) o.progress.specifier_start = LastToken(o);
      o.progress.modifiers = 0;
      break;
    case kAddCtrlModifier:
      NoteModifier(c, kCtrlModifier);
      break;
    case kAddAltModifier:
      NoteModifier(c, kAltModifier);
      break;
    case kAddShiftModifier:
      NoteModifier(c, kShiftModifier);
      break;
    case kEndKeyAssignment:
      EndAssignment(c, message);
      break;
    case kPushCommandName:
      o.progress.names.emplace_back(LastToken(o), TopName(c.names));
      break;
    case kEmitCommand:
    case kEmitCommandWithParam:
      AddUse(c, message);
      break;
    case kDefineMacro:
      AddMacro(c, message);
      break;
    default:
      break;
  }
}

void NoteRepair(Compile& c, const RepairDecision& decision, Span token) {
  Outline& o = *c.outline;
  OutlineRepair repair;
  repair.terminal = decision.terminal;
  repair.token = token;
  repair.diagnostic = c.diagnostics.reported.empty() ? 0 : c.diagnostics.reported.size() - 1;
  switch (decision.kind) {
    case RepairKind::kGiveUp:
      repair.edit = RepairEdit::kGaveUp;
      break;
    case RepairKind::kInsertion:
      repair.edit = RepairEdit::kInserted;
      o.progress.next_origin = TokenOrigin::kInserted;
      break;
    case RepairKind::kReplacement:
      repair.edit = RepairEdit::kReplaced;
      o.progress.next_origin = TokenOrigin::kReplaced;
      break;
    case RepairKind::kDeletion:
      repair.edit = RepairEdit::kDeleted;
      break;
  }
  o.repairs.push_back(repair);
  // A comment that meets the end of the text is read as the end's token,
  // which the repair may skip or stop at.
  if (TextAt(c, token).starts_with("/*")) NoteComment(o, token);
}

void NoteComment(Outline& o, Span comment) {
  // A token read again after a repair may bring its comments back.
  if (!o.comments.empty() && comment.start < o.comments.back().end) return;
  o.comments.push_back(comment);
}

void NoteSpecialShift(Outline& o, int terminal, Span span) {
  if (terminal == kMacro) o.progress.macro_start = static_cast<int>(o.tokens.size()) - 1;
  // A comment that meets the end of the text is read as the end's token.
  if (terminal == kEof && span.end > span.start) NoteComment(o, span);
}

}  // namespace kora

// SPDX-License-Identifier: MIT
#include "queries.h"

#include <algorithm>
#include <span>

#include "analysis.h"
#include "common/ascii.h"

namespace lsp {

using nlohmann::json;

// Only ASCII letters, digits and the underscore count, whatever the locale. A byte of a multi-byte
// UTF-8 character is outside these ranges, so it ends the name that Completion scans backwards.
bool IsNameByte(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

// The end is clamped to the text and then the start to the end, so a range past the text or a
// reversed one gives an empty view instead of making substr throw. In a text of 10 bytes, {8, 14}
// gives bytes 8 and 9, and {12, 14} gives nothing. The view points into `text` and must not
// outlive it.
std::string_view Slice(const std::string& text, ByteRange range) {
  const std::size_t end = std::min<std::size_t>(range.end, text.size());
  const std::size_t start = std::min<std::size_t>(range.start, end);
  return std::string_view(text).substr(start, end - start);
}

// The text with every run of blanks and line breaks made one blank.
std::string OneLine(std::string_view text, std::size_t limit) {
  std::string out;
  // A blank is remembered here and written only when another character follows, so blanks at the
  // end of the text drop out.
  bool blank = false;
  for (char ch : text) {
    const bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
    if (space) {
      // While `out` is still empty no blank is owed, which drops blanks at the start.
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(ch);
  }
  // The limit counts bytes, dots included, and must be at least 3 for the subtraction. With a
  // limit of 10, a result of 12 bytes becomes its first 7 and "...".
  if (out.size() > limit) out = out.substr(0, limit - 3) + "...";
  return out;
}

// Both ends count: a cursor right behind the last letter of a name is still on it. Where two
// ranges meet at an offset both contain it, and the callers take the first they find.
bool Contains(ByteRange range, std::uint32_t offset) {
  return range.start <= offset && offset <= range.end;
}

// The pointer goes into `outline.uses`, so it is good only as long as the outline is left
// unchanged. Null means that no use touches the offset.
const kora::OutlineUse* UseAt(const Outline& outline, std::uint32_t offset) {
  for (const kora::OutlineUse& use : outline.uses) {
    if (Contains(use.name, offset)) return &use;
  }
  return nullptr;
}

// The macro under the cursor: a definition's name, or a use the compiler
// resolved to a macro.
const kora::OutlineMacro* MacroAt(const Outline& outline, std::uint32_t offset) {
  // Definitions are searched first, including those not in effect, so a refused duplicate still
  // answers for its own name.
  for (const kora::OutlineMacro& macro : outline.macros) {
    if (Contains(macro.name, offset)) return &macro;
  }
  const kora::OutlineUse* use = UseAt(outline, offset);
  // `index` counts in `outline.macros` only for this target; for a command it is a row of
  // BuiltinCommands(), so the target must be checked before the index is used.
  if (use == nullptr || use->target != kora::UseTarget::kMacro) return nullptr;
  return &outline.macros[use->index];
}

namespace {

bool StartsWithName(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}


// CompletionItemKind and SymbolKind values of the protocol.
constexpr int kItemFunction = 3;
constexpr int kItemKeyword = 14;
constexpr int kItemSnippet = 15;
constexpr int kItemEnumMember = 20;
// Symbol kinds are numbered apart from item kinds: 20 is an enum member in a completion list but a
// key among symbols. The two sets must not be mixed.
constexpr int kSymbolFunction = 12;
constexpr int kSymbolKey = 20;

// The commands known to take a parameter, and what it is.
struct KnownParameter {
  const char* command;
  // Put behind "takes " in completion and between "Takes " and a full stop in hover, so it starts
  // in lower case and has no full stop of its own.
  const char* parameter;
};
// A command without a row here is shown as taking no parameter, so a new command that takes one
// needs a row.
constexpr KnownParameter kKnownParameters[] = {
    {"InsertText", "a string: the text to insert"},
    {"LiteralChar", "a number or a one-character string: the character to insert"},
    {"SetMark", "a number: the mark"},
    {"MoveToMark", "a number: the mark"},
    {"GoToLine", "a number: the line"},
    {"SetTabbingMode", "a number: the mode"},
    {"ChangeDirectory", "a string: the directory"},
};

// `macro` must point into this outline's own vector; the difference of pointers means nothing for
// a copy.
std::size_t IndexOf(const Outline& outline, const kora::OutlineMacro* macro) {
  return static_cast<std::size_t>(macro - outline.macros.data());
}

// The uses the compiler resolved to a macro.
template <typename Visit>
void ForEachUseOf(const Outline& outline, const kora::OutlineMacro* macro, Visit visit) {
  // Uses are matched by index and not by spelling, so two definitions of one name keep their uses
  // apart.
  const std::size_t index = IndexOf(outline, macro);
  for (const kora::OutlineUse& use : outline.uses) {
    if (use.target == kora::UseTarget::kMacro && use.index == index) visit(use);
  }
}

json Location(const Document& document, ByteRange range) {
  return json{{"uri", document.uri}, {"range", ToRange(document.lines, range.start, range.end)}};
}

enum class Place { kItemStart, kKey, kCommand, kNone };

// What may stand at an offset, from the tokens before it: a new item, a
// key, a command, or nothing to complete (a macro's new name, a parameter).
Place PlaceBefore(const Outline& outline, std::uint32_t offset) {
  // A small state machine over the tokens. An item starts in kItem; MACRO leads through
  // kMacroName, kMacroBody and kMacroEnd, anything else through kKeys and kAssignmentCommands, and
  // the closing semicolon leads back to kItem.
  enum State { kItem, kKeys, kAssignmentCommands, kMacroName, kMacroBody, kMacroEnd } state = kItem;
  // The count of BEGIN blocks open inside the current commands or macro body.
  int depth = 0;
  int last = 0;
  int before_last = 0;
  bool first = true;
  for (const kora::OutlineToken& token : outline.tokens) {
    // A token that ends right at the offset still counts as before it. Completion passes the start
    // of the word being typed, so that word does not count as a token here.
    if (token.span.end > offset || token.terminal == kora::kEof) break;
    // What the repair put in or read otherwise guesses at text not typed
    // yet: the place follows what is written.
    if (token.origin != kora::TokenOrigin::kRead) continue;
    const int t = token.terminal;
    switch (state) {
      case kItem:
        if (t == kora::kMacro) {
          state = kMacroName;
        } else if (!(first && t == kora::kScript)) {
          state = kKeys;
        }
        break;
      case kKeys:
        // Right after "+" or "-" a colon is itself the key, so in "CTRL-::" the first colon
        // belongs to the keys and the second starts the commands. The semicolon below is treated
        // alike.
        if (t == kora::kColon && last != kora::kPlus && last != kora::kMinus)
          state = kAssignmentCommands;
        if (t == kora::kSemicolon && last != kora::kPlus && last != kora::kMinus) state = kItem;
        break;
      case kAssignmentCommands:
      case kMacroBody:
        // BEGIN and END pair up before END can close a macro. In "MACRO name BEGIN ... END END;"
        // the depth goes to 1 and back to 0, and the second END moves on to kMacroEnd.
        if (t == kora::kBegin) ++depth;
        if (t == kora::kEndKeyword) {
          if (depth > 0) {
            --depth;
          } else if (state == kMacroBody) {
            state = kMacroEnd;
          }
        }
        // A semicolon inside a BEGIN block separates commands and leaves the assignment open. In a
        // macro body no semicolon ends the item; its END must come first.
        if (t == kora::kSemicolon && depth == 0 && state == kAssignmentCommands) state = kItem;
        break;
      case kMacroName:
        // Whatever token follows MACRO is taken as the name, even a keyword.
        state = kMacroBody;
        break;
      case kMacroEnd:
        if (t == kora::kSemicolon) state = kItem;
        break;
    }
    // A script header is "SCRIPT name ;": the item starts after it.
    if (first && t == kora::kScript) state = kMacroEnd;
    // Cleared after the first token that was really read, so a SCRIPT further on is not taken for
    // a header.
    first = false;
    before_last = last;
    last = t;
  }
  // A modifier's "-" and a "+" only ever come before a key, also where an
  // earlier error has confused the rest.
  if (last == kora::kPlus ||
      (last == kora::kMinus &&
       (before_last == kora::kCtrl || before_last == kora::kAlt || before_last == kora::kShift))) {
    return Place::kKey;
  }
  switch (state) {
    case kItem:
      return Place::kItemStart;
    case kKeys:
      return Place::kKey;
    case kAssignmentCommands:
    case kMacroBody:
      // After "(" or "," a parameter is due, and parameters are not completed.
      return last == kora::kLeftParen || last == kora::kComma ? Place::kNone : Place::kCommand;
    default:
      return Place::kNone;
  }
}

}  // namespace

// Null stands for a command without a known parameter; the callers then say that it takes none.
const char* ParameterOf(std::string_view command) {
  for (const KnownParameter& known : kKnownParameters) {
    if (SameName(known.command, command)) return known.parameter;
  }
  return nullptr;
}

json ToRange(const LineIndex& lines, std::uint32_t start, std::uint32_t end) {
  const Position a = lines.PositionOf(start);
  const Position b = lines.PositionOf(end);
  return json{{"start", {{"line", a.line}, {"character", a.character}}},
              {"end", {{"line", b.line}, {"character", b.character}}}};
}

// Finds the start of the name left of the cursor, asks PlaceBefore what may stand there, and
// offers the candidates for that place that begin with the typed part.
json Completion(const Document& document, Position position) {
  const Outline& outline = document.analysis->outline;
  const std::uint32_t offset = document.lines.OffsetOf(position);
  std::uint32_t begin = offset;
  while (begin > 0 && IsNameByte(document.text[begin - 1])) --begin;
  const std::string_view prefix = std::string_view(document.text).substr(begin, offset - begin);
  // Inside a comment or a string there is nothing to complete.
  const auto inside = [&](ByteRange range) { return range.start < offset && offset < range.end; };
  bool quiet = std::any_of(outline.comments.begin(), outline.comments.end(), inside);
  for (const kora::OutlineToken& token : outline.tokens) {
    quiet = quiet || (token.terminal == kora::kString && inside(token.span));
  }
  // The place is asked for at `begin`, not at the cursor, or the half-typed word would count as a
  // token and move the state on.
  const Place place = quiet ? Place::kNone : PlaceBefore(outline, begin);

  json items = json::array();
  const auto add = [&](const std::string& label, int kind, const std::string& detail,
                       const std::string& insert = "") {
    if (!StartsWithName(label, prefix)) return;
    json item{{"label", label}, {"kind", kind}, {"detail", detail}};
    // Without "insertText" the client inserts the label, so it is sent only where the two differ.
    if (!insert.empty()) item["insertText"] = insert;
    items.push_back(std::move(item));
  };
  if (place == Place::kCommand) {
    for (const BuiltinCommand& command : BuiltinCommands()) {
      const char* parameter = ParameterOf(command.name);
      std::string detail = command.environment ? "environment command" : "editor command";
      detail += parameter != nullptr ? std::string(", takes ") + parameter : ", no parameter";
      add(command.name, kItemFunction, detail);
    }
    for (const kora::OutlineMacro& macro : outline.macros) {
      // A macro can be used only after its definition, so the whole of it must end before the
      // word. This also keeps a macro from being offered inside its own body.
      if (macro.in_effect && macro.whole.end <= begin)
        add(std::string(Slice(document.text, macro.name)), kItemSnippet, "macro of this script");
    }
    add("BEGIN", kItemKeyword, "block of commands: BEGIN ... END");
    add("END", kItemKeyword, "end of a block or macro");
  }
  if (place == Place::kKey || place == Place::kItemStart) {
    for (const std::string& key : KeyNames()) add(key, kItemEnumMember, "key");
    for (const char* modifier : {"CTRL", "ALT", "SHIFT"}) {
      // The "-" is inserted with the modifier, and PlaceBefore then answers kKey for the next
      // completion.
      add(modifier, kItemKeyword, "modifier", std::string(modifier) + "-");
    }
  }
  if (place == Place::kItemStart) {
    add("MACRO", kItemKeyword, "macro definition: MACRO name commands END;");
    // SCRIPT is a header only as the very first token, so it is offered when nothing but the end
    // of the file starts before the word.
    if (std::all_of(outline.tokens.begin(), outline.tokens.end(), [&](const kora::OutlineToken& t) {
          return t.span.start >= begin || t.terminal == kora::kEof;
        })) {
      add("SCRIPT", kItemKeyword, "script name: SCRIPT name;");
    }
  }
  // The list is complete for this place, so the client may narrow it by itself as more letters are
  // typed.
  return json{{"isIncomplete", false}, {"items", std::move(items)}};
}

namespace {

// Hover text in the form the client shows: markdown, or plain text.
struct Markup {
  bool markdown;
  std::string Strong(std::string_view text) const {
    return markdown ? "**" + std::string(text) + "**" : std::string(text);
  }
  std::string Code(std::string_view text) const {
    return markdown ? "`" + std::string(text) + "`" : std::string(text);
  }
  std::string Block(std::string_view text) const {
    return markdown ? "```kora\n" + std::string(text) + "\n```" : std::string(text);
  }
};

// A key can stand for several codes, and only the first `code_count` are filled. The span points
// into `step`, which must outlive it.
std::span<const std::uint16_t> CodesOf(const kora::OutlineKeyStep& step) {
  return std::span<const std::uint16_t>(step.codes, step.code_count);
}

// Two keys are taken as the same when one code is common to both: {10, 20} and {20} match. A key
// without codes matches nothing.
bool ShareCode(const kora::OutlineKeyStep& a, const kora::OutlineKeyStep& b) {
  const auto x = CodesOf(a);
  const auto y = CodesOf(b);
  return std::any_of(x.begin(), x.end(),
                     [&](std::uint16_t code) { return std::count(y.begin(), y.end(), code) != 0; });
}

// What a key of a sequence stands for; for the last key, what the line binds
// it to, for a prefix what its sub-table holds (the bindings in effect).
std::string KeyHover(const Document& document, const Markup& m,
                     const kora::OutlineAssignment& assignment, std::size_t s) {
  const Outline& outline = document.analysis->outline;
  // The steps of all assignments lie in one vector; each assignment owns `step_count` of them from
  // `first_step` on, and `i` must stay below that count.
  const auto step_of = [&](const kora::OutlineAssignment& a, std::size_t i) -> const auto& {
    return outline.steps[a.first_step + i];
  };
  const kora::OutlineKeyStep& step = step_of(assignment, s);
  // The sequence runs from the first key through the hovered one, so a prefix is shown together
  // with the keys before it.
  const std::string sequence =
      OneLine(Slice(document.text, ByteRange{assignment.keys.start, step.span.end}));
  std::string text = "key " + m.Strong(sequence) + ": ";
  if (step.code_count == 0) return text + "names no key";
  text += step.code_count == 1 ? "key code" : "key codes";
  for (std::size_t i = 0; i < step.code_count; ++i)
    text += (i ? ", " : " ") + std::to_string(step.codes[i]);
  // Only the last key carries the binding; for an earlier one the text goes straight on to the
  // sub-table.
  if (s + 1 == assignment.step_count) {
    const std::string commands = OneLine(Slice(document.text, assignment.commands));
    if (assignment.in_effect) {
      text += "\n\nBound to " + m.Code(commands) + ".";
    } else {
      text += "\n\nNot bound by this line: the compiler refused it (see its message).";
    }
  }
  std::string table;
  int entries = 0;
  for (const kora::OutlineAssignment& other : outline.assignments) {
    // Only sequences that go on past key `s` are entries of its sub-table. For the first key, `s`
    // is 0 and at least two steps are needed. The hovered assignment can be among them.
    if (!other.in_effect || other.step_count <= s + 1) continue;
    bool same = true;
    // Every key from the first to the hovered one must match by code, so keys spelled differently
    // can still share a prefix.
    for (std::size_t i = 0; i <= s && same; ++i)
      same = ShareCode(step_of(other, i), step_of(assignment, i));
    if (!same) continue;
    // All entries are counted but at most 40 are listed: with 45, the text says 45, lists 40 and
    // ends in dots.
    if (++entries <= 40) {
      table += (m.markdown ? "\n- " : "\n  ") +
               m.Code(OneLine(Slice(document.text,
                                    ByteRange{step_of(other, s + 1).span.start, other.keys.end}))) +
               ": " + OneLine(Slice(document.text, other.commands));
    }
  }
  if (entries > 0) {
    text += "\n\nPrefix key; its sub-table holds " + std::to_string(entries) +
            (entries == 1 ? " entry:" : " entries:") + table +
            (entries > 40 ? (m.markdown ? "\n- ..." : "\n  ...") : "");
  }
  return text;
}

}  // namespace

json Hover(const Document& document, Position position, bool markdown) {
  const Outline& outline = document.analysis->outline;
  const Markup m{markdown};
  const std::uint32_t offset = document.lines.OffsetOf(position);
  std::string text;
  ByteRange range;
  const kora::OutlineUse* use = UseAt(outline, offset);
  if (const kora::OutlineMacro* macro = MacroAt(outline, offset)) {
    // A use highlights itself, not the definition, which may be far from the cursor.
    range = use != nullptr ? use->name : macro->name;
    text = "macro " + m.Strong(Slice(document.text, macro->name)) + "\n\n" +
           m.Block(Slice(document.text, macro->whole));
    if (!macro->in_effect) text += "\n\nNot defined by this line: the name is taken already.";
  } else if (use != nullptr) {
    range = use->name;
    const std::string name(Slice(document.text, use->name));
    if (use->target == kora::UseTarget::kEditorCommand ||
        use->target == kora::UseTarget::kEnvironmentCommand) {
      // For both command targets `index` is a row of BuiltinCommands(), not of `outline.macros`.
      const BuiltinCommand& command = BuiltinCommands()[use->index];
      const char* parameter = ParameterOf(command.name);
      text = m.Strong(command.name) + ": " + (command.environment ? "environment" : "editor") +
             " command (row " + std::to_string(command.row) + ")\n\n" +
             (parameter != nullptr ? std::string("Takes ") + parameter + "." : "Takes no parameter.");
    } else {
      text = m.Strong(name) + ": no command and no macro defined before this use";
    }
  } else {
    // The cursor is on no name, so the keys are tried: first the assignment around it, then the
    // step under it.
    for (const kora::OutlineAssignment& assignment : outline.assignments) {
      if (!Contains(assignment.whole, offset)) continue;
      for (std::size_t s = 0; s < assignment.step_count && text.empty(); ++s) {
        const kora::OutlineKeyStep& step = outline.steps[assignment.first_step + s];
        // An empty step would still contain a cursor standing right at it, since Contains counts
        // both ends, so it is skipped.
        if (!Contains(step.span, offset) || step.span.end == step.span.start) continue;
        range = step.span;
        text = KeyHover(document, m, assignment, s);
      }
      // Without a key found the search goes on, because the next assignment may begin where this
      // one ends.
      if (!text.empty()) break;
    }
  }
  // This becomes a JSON null, the protocol's answer for nothing to show.
  if (text.empty()) return nullptr;
  return json{{"contents", {{"kind", markdown ? "markdown" : "plaintext"}, {"value", text}}},
              {"range", ToRange(document.lines, range.start, range.end)}};
}

// On a definition's own name the answer is that same name. Built-in commands have no place in the
// text and give null.
json Definition(const Document& document, Position position) {
  const kora::OutlineMacro* macro =
      MacroAt(document.analysis->outline, document.lines.OffsetOf(position));
  if (macro == nullptr) return nullptr;
  return Location(document, macro->name);
}

json References(const Document& document, Position position, bool include_declaration) {
  const Outline& outline = document.analysis->outline;
  const kora::OutlineMacro* macro = MacroAt(outline, document.lines.OffsetOf(position));
  if (macro == nullptr) return nullptr;
  // From here on the answer is a list, and an empty one means a macro that is not used; null above
  // means that no macro is under the cursor.
  json locations = json::array();
  if (include_declaration) locations.push_back(Location(document, macro->name));
  ForEachUseOf(outline, macro,
               [&](const kora::OutlineUse& use) { locations.push_back(Location(document, use.name)); });
  return locations;
}

json DocumentSymbols(const Document& document) {
  const Outline& outline = document.analysis->outline;
  const LineIndex& lines = document.lines;
  json symbols = json::array();
  // In the order of the text: macros and assignments interleaved.
  std::size_t m = 0;
  // `m` and `a` walk the two lists as in a merge, which relies on each being in the order of the
  // text already.
  std::size_t a = 0;
  while (m < outline.macros.size() || a < outline.assignments.size()) {
    // With the assignments used up, the loop condition guarantees a macro is left; with the macros
    // used up this is false, so neither index runs past its end.
    const bool macro_first = a == outline.assignments.size() ||
                             (m < outline.macros.size() &&
                              outline.macros[m].whole.start < outline.assignments[a].whole.start);
    if (macro_first) {
      const kora::OutlineMacro& macro = outline.macros[m++];
      symbols.push_back({{"name", std::string(Slice(document.text, macro.name))},
                         {"detail", "macro"},
                         {"kind", kSymbolFunction},
                         {"range", ToRange(lines, macro.whole.start, macro.whole.end)},
                         {"selectionRange", ToRange(lines, macro.name.start, macro.name.end)}});
    } else {
      const kora::OutlineAssignment& assignment = outline.assignments[a++];
      std::string name = OneLine(Slice(document.text, assignment.keys));
      // The protocol does not allow an empty symbol name. `a` has moved on already, so skipping
      // cannot loop forever.
      if (name.empty()) continue;
      symbols.push_back(
          {{"name", name},
           {"detail", OneLine(Slice(document.text, assignment.commands))},
           {"kind", kSymbolKey},
           {"range", ToRange(lines, assignment.whole.start, assignment.whole.end)},
           {"selectionRange", ToRange(lines, assignment.keys.start, assignment.keys.end)}});
    }
  }
  return symbols;
}

}  // namespace lsp

// SPDX-License-Identifier: MIT
#include "queries.h"

#include <algorithm>

#include "analysis.h"

namespace lsp {

using nlohmann::json;

namespace {

// CompletionItemKind and SymbolKind values of the protocol.
constexpr int kItemFunction = 3;
constexpr int kItemKeyword = 14;
constexpr int kItemSnippet = 15;
constexpr int kItemEnumMember = 20;
constexpr int kSymbolFunction = 12;
constexpr int kSymbolKey = 20;

// The commands known to take a parameter, and what it is.
struct KnownParameter {
  const char* command;
  const char* parameter;
};
constexpr KnownParameter kKnownParameters[] = {
    {"InsertText", "a string: the text to insert"},
    {"LiteralChar", "a number or a one-character string: the character to insert"},
    {"SetMark", "a number: the mark"},
    {"MoveToMark", "a number: the mark"},
    {"GoToLine", "a number: the line"},
    {"SetTabbingMode", "a number: the mode"},
    {"ChangeDirectory", "a string: the directory"},
};

bool IsNameByte(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

bool StartsWithName(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

std::string_view Slice(const std::string& text, ByteRange range) {
  const std::size_t end = std::min<std::size_t>(range.end, text.size());
  const std::size_t start = std::min<std::size_t>(range.start, end);
  return std::string_view(text).substr(start, end - start);
}

// The text with every run of blanks and line breaks made one blank.
std::string OneLine(std::string_view text, std::size_t limit = 80) {
  std::string out;
  bool blank = false;
  for (char ch : text) {
    const bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
    if (space) {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(ch);
  }
  if (out.size() > limit) out = out.substr(0, limit - 3) + "...";
  return out;
}

bool Contains(ByteRange range, std::uint32_t offset) {
  return range.start <= offset && offset <= range.end;
}

const NameUse* UseAt(const Analysis& analysis, std::uint32_t offset) {
  for (const NameUse& use : analysis.uses) {
    if (Contains(use.range, offset)) return &use;
  }
  return nullptr;
}

// The macro a name stands for at a place: the first definition of it that
// ends before the place (a macro must be defined before its use), or for a
// definition's own name, that definition.
const MacroDefinition* MacroFor(const Analysis& analysis, std::string_view name,
                                std::uint32_t offset) {
  for (const MacroDefinition& macro : analysis.macros) {
    if (SameName(macro.name, name) &&
        (macro.whole.end <= offset || Contains(macro.name_range, offset)))
      return &macro;
  }
  return nullptr;
}

// The macro name under the cursor, used or defined.
const MacroDefinition* MacroAt(const Document& document, std::uint32_t offset) {
  const Analysis& analysis = *document.analysis;
  for (const MacroDefinition& macro : analysis.macros) {
    if (Contains(macro.name_range, offset)) return &macro;
  }
  if (const NameUse* use = UseAt(analysis, offset)) {
    return MacroFor(analysis, Slice(document.text, use->range), use->range.start);
  }
  return nullptr;
}

json Location(const Document& document, const LineIndex& lines, ByteRange range) {
  return json{{"uri", document.uri}, {"range", ToRange(lines, range.start, range.end)}};
}

enum class Place { kItemStart, kKey, kCommand, kNone };

// What may stand at an offset, from the tokens before it: a new item, a
// key, a command, or nothing to complete (a macro's new name, a parameter).
Place PlaceBefore(const Analysis& analysis, std::uint32_t offset) {
  enum State { kItem, kKeys, kAssignmentCommands, kMacroName, kMacroBody, kMacroEnd } state = kItem;
  int depth = 0;
  int last = 0;
  int before_last = 0;
  bool first = true;
  for (const Token& token : analysis.tokens) {
    if (token.range.end > offset || token.terminal == kTokenEof) break;
    const int t = token.terminal;
    switch (state) {
      case kItem:
        if (t == kTokenMacro) {
          state = kMacroName;
        } else if (!(first && t == kTokenScript)) {
          state = kKeys;
        }
        break;
      case kKeys:
        if (t == kTokenColon && last != kTokenPlus && last != kTokenMinus)
          state = kAssignmentCommands;
        if (t == kTokenSemicolon && last != kTokenPlus && last != kTokenMinus) state = kItem;
        break;
      case kAssignmentCommands:
      case kMacroBody:
        if (t == kTokenBegin) ++depth;
        if (t == kTokenEnd) {
          if (depth > 0) {
            --depth;
          } else if (state == kMacroBody) {
            state = kMacroEnd;
          }
        }
        if (t == kTokenSemicolon && depth == 0 && state == kAssignmentCommands) state = kItem;
        break;
      case kMacroName:
        state = kMacroBody;
        break;
      case kMacroEnd:
        if (t == kTokenSemicolon) state = kItem;
        break;
    }
    // A script header is "SCRIPT name ;": the item starts after it.
    if (first && t == kTokenScript) state = kMacroEnd;
    first = false;
    before_last = last;
    last = t;
  }
  // A modifier's "-" and a "+" only ever come before a key, also where an
  // earlier error has confused the rest.
  if (last == kTokenPlus ||
      (last == kTokenMinus &&
       (before_last == kTokenCtrl || before_last == kTokenAlt || before_last == kTokenShift))) {
    return Place::kKey;
  }
  switch (state) {
    case kItem:
      return Place::kItemStart;
    case kKeys:
      return Place::kKey;
    case kAssignmentCommands:
    case kMacroBody:
      return last == kTokenLeftParen || last == kTokenComma ? Place::kNone : Place::kCommand;
    default:
      return Place::kNone;
  }
}

}  // namespace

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

json Completion(const Document& document, Position position) {
  const Analysis& analysis = *document.analysis;
  const LineIndex lines(document.text);
  const std::uint32_t offset = lines.OffsetOf(position);
  std::uint32_t begin = offset;
  while (begin > 0 && IsNameByte(document.text[begin - 1])) --begin;
  const std::string_view prefix = std::string_view(document.text).substr(begin, offset - begin);
  // Inside a comment or a string there is nothing to complete.
  const auto inside = [&](ByteRange range) { return range.start < offset && offset < range.end; };
  bool quiet = std::any_of(analysis.comments.begin(), analysis.comments.end(), inside);
  for (const Token& token : analysis.tokens) {
    quiet = quiet || (token.terminal == kTokenString && inside(token.range));
  }
  const Place place = quiet ? Place::kNone : PlaceBefore(analysis, begin);

  json items = json::array();
  const auto add = [&](const std::string& label, int kind, const std::string& detail,
                       const std::string& insert = "") {
    if (!StartsWithName(label, prefix)) return;
    json item{{"label", label}, {"kind", kind}, {"detail", detail}};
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
    for (const MacroDefinition& macro : analysis.macros) {
      if (macro.whole.end <= begin) add(macro.name, kItemSnippet, "macro of this script");
    }
    add("BEGIN", kItemKeyword, "block of commands: BEGIN ... END");
    add("END", kItemKeyword, "end of a block or macro");
  }
  if (place == Place::kKey || place == Place::kItemStart) {
    for (const std::string& key : KeyNames()) add(key, kItemEnumMember, "key");
    for (const char* modifier : {"CTRL", "ALT", "SHIFT"}) {
      add(modifier, kItemKeyword, "modifier", std::string(modifier) + "-");
    }
  }
  if (place == Place::kItemStart) {
    add("MACRO", kItemKeyword, "macro definition: MACRO name commands END;");
    if (std::all_of(analysis.tokens.begin(), analysis.tokens.end(), [&](const Token& token) {
          return token.range.start >= begin || token.terminal == kTokenEof;
        })) {
      add("SCRIPT", kItemKeyword, "script name: SCRIPT name;");
    }
  }
  return json{{"isIncomplete", false}, {"items", std::move(items)}};
}

json Hover(const Document& document, Position position) {
  const Analysis& analysis = *document.analysis;
  const LineIndex lines(document.text);
  const std::uint32_t offset = lines.OffsetOf(position);
  std::string text;
  ByteRange range;
  if (const MacroDefinition* macro = MacroAt(document, offset)) {
    const NameUse* use = UseAt(analysis, offset);
    range = use != nullptr ? use->range : macro->name_range;
    text = "macro **" + macro->name + "**\n\n```kora\n" +
           std::string(Slice(document.text, macro->whole)) + "\n```";
  } else if (const NameUse* use = UseAt(analysis, offset)) {
    range = use->range;
    const std::string name(Slice(document.text, use->range));
    if (const BuiltinCommand* command = FindBuiltin(name)) {
      const char* parameter = ParameterOf(command->name);
      text =
          std::string("**") + command->name +
          "**: " + (command->environment ? "environment" : "editor") + " command (row " +
          std::to_string(command->row) + ")\n\n" +
          (parameter != nullptr ? std::string("Takes ") + parameter + "." : "Takes no parameter.");
    } else {
      text = "**" + name + "**: no command and no macro defined before this use";
    }
  } else {
    for (std::size_t a = 0; a < analysis.assignments.size() && text.empty(); ++a) {
      const KeyAssignment& assignment = analysis.assignments[a];
      for (std::size_t s = 0; s < assignment.steps.size(); ++s) {
        const KeyStep& step = assignment.steps[s];
        if (!Contains(step.range, offset) || step.range.end == step.range.start) continue;
        range = step.range;
        const std::string sequence =
            OneLine(Slice(document.text, ByteRange{assignment.keys.start, step.range.end}));
        text = "key **" + sequence + "**: ";
        if (step.codes.empty()) {
          text += "names no key";
          break;
        }
        text += step.codes.size() == 1 ? "key code" : "key codes";
        for (std::size_t i = 0; i < step.codes.size(); ++i)
          text += (i ? ", " : " ") + std::to_string(step.codes[i]);
        // What the sub-table of this prefix holds: the next keys of the
        // longer sequences that begin with it.
        std::string table;
        int entries = 0;
        for (const KeyAssignment& other : analysis.assignments) {
          if (other.steps.size() <= s + 1) continue;
          bool same = true;
          for (std::size_t i = 0; i <= s && same; ++i) {
            same = std::any_of(other.steps[i].codes.begin(), other.steps[i].codes.end(),
                               [&](std::uint16_t code) {
                                 return std::count(assignment.steps[i].codes.begin(),
                                                   assignment.steps[i].codes.end(), code) != 0;
                               });
          }
          if (!same) continue;
          if (++entries <= 40) {
            table += "\n- `" +
                     OneLine(Slice(document.text,
                                   ByteRange{other.steps[s + 1].range.start, other.keys.end})) +
                     "`: " + OneLine(Slice(document.text, other.command));
          }
        }
        if (entries > 0) {
          text += "\n\nPrefix key; its sub-table holds " + std::to_string(entries) +
                  (entries == 1 ? " entry:" : " entries:") + table +
                  (entries > 40 ? "\n- ..." : "");
        }
        break;
      }
    }
  }
  if (text.empty()) return nullptr;
  return json{{"contents", {{"kind", "markdown"}, {"value", text}}},
              {"range", ToRange(lines, range.start, range.end)}};
}

json Definition(const Document& document, Position position) {
  const LineIndex lines(document.text);
  const MacroDefinition* macro = MacroAt(document, lines.OffsetOf(position));
  if (macro == nullptr) return nullptr;
  return Location(document, lines, macro->name_range);
}

json References(const Document& document, Position position, bool include_declaration) {
  const Analysis& analysis = *document.analysis;
  const LineIndex lines(document.text);
  const MacroDefinition* macro = MacroAt(document, lines.OffsetOf(position));
  if (macro == nullptr) return nullptr;
  json locations = json::array();
  if (include_declaration) locations.push_back(Location(document, lines, macro->name_range));
  for (const NameUse& use : analysis.uses) {
    if (SameName(Slice(document.text, use.range), macro->name) &&
        use.range.start >= macro->whole.end) {
      locations.push_back(Location(document, lines, use.range));
    }
  }
  return locations;
}

json DocumentSymbols(const Document& document) {
  const Analysis& analysis = *document.analysis;
  const LineIndex lines(document.text);
  json symbols = json::array();
  // In the order of the text: macros and assignments interleaved.
  std::size_t m = 0;
  std::size_t a = 0;
  while (m < analysis.macros.size() || a < analysis.assignments.size()) {
    const bool macro_first = a == analysis.assignments.size() ||
                             (m < analysis.macros.size() &&
                              analysis.macros[m].whole.start < analysis.assignments[a].whole.start);
    if (macro_first) {
      const MacroDefinition& macro = analysis.macros[m++];
      symbols.push_back(
          {{"name", macro.name},
           {"detail", "macro"},
           {"kind", kSymbolFunction},
           {"range", ToRange(lines, macro.whole.start, macro.whole.end)},
           {"selectionRange", ToRange(lines, macro.name_range.start, macro.name_range.end)}});
    } else {
      const KeyAssignment& assignment = analysis.assignments[a++];
      std::string name = OneLine(Slice(document.text, assignment.keys));
      if (name.empty()) continue;
      symbols.push_back(
          {{"name", name},
           {"detail", OneLine(Slice(document.text, assignment.command))},
           {"kind", kSymbolKey},
           {"range", ToRange(lines, assignment.whole.start, assignment.whole.end)},
           {"selectionRange", ToRange(lines, assignment.keys.start, assignment.keys.end)}});
    }
  }
  return symbols;
}

}  // namespace lsp

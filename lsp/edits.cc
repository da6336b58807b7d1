// SPDX-License-Identifier: MIT
// The answers that edit the script: quick fixes and renaming a macro.
#include <algorithm>

#include "common/ascii.h"
#include "format/script_syntax.h"
#include "queries.h"

using nlohmann::json;

namespace lsp {

namespace {

// The edit distance of two names, letter case aside.
std::size_t Distance(std::string_view a, std::string_view b) {
  // A single row of the usual edit-distance table: after round i, row[j] is the distance between
  // the first i bytes of `a` and the first j of `b`. It starts with row[j] = j, since an empty
  // name needs j insertions. "prnt" against "Print" ends at 1: the "i" is put in and the case of
  // "P" costs nothing.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The value for i - 1 and j - 1 is overwritten as the row is refilled, so it is carried along
    // in `diagonal`.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = common::AsciiLower(static_cast<unsigned char>(a[i - 1])) ==
                        common::AsciiLower(static_cast<unsigned char>(b[j - 1]));
      // At this point row[j] is still the previous round's value (a byte of `a` dropped), while
      // row[j - 1] is already this round's (a byte of `b` added). `above` had to be read before
      // this assignment.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

json DiagnosticOf(const LineIndex& lines, const Finding& finding) {
  return json{{"range", ToRange(lines, finding.range.start, finding.range.end)},
              {"severity", static_cast<int>(finding.severity)},
              {"source", "kora"},
              {"message", finding.message}};
}

// `finding` is only the message the fix answers; `range` is where the text changes and may lie
// elsewhere. An empty range inserts, and an empty `text` deletes.
json QuickFix(const Document& document, const std::string& title, const Finding& finding,
              ByteRange range, const std::string& text, bool preferred) {
  json edit{{"range", ToRange(document.lines, range.start, range.end)}, {"newText", text}};
  return json{{"title", title},
              {"kind", "quickfix"},
              {"diagnostics", json::array({DiagnosticOf(document.lines, finding)})},
              {"isPreferred", preferred},
              {"edit", {{"changes", {{document.uri, json::array({std::move(edit)})}}}}}};
}

bool IsNameChar(char ch) { return IsNameByte(ch); }

// The text of a terminal the repair put in, with the blanks that keep it
// apart from its neighbours; empty for one that has no fixed text.
std::string TerminalText(const std::string& document, int terminal, std::uint32_t at) {
  if (terminal < kora::kScript) return "";  // a name, number, string or the end
  std::string text = kora::kTerminalNames[terminal];
  if (IsNameChar(text[0])) {
    // Blanks go only where two name characters would touch. A word put right behind "x" in "x y"
    // gets one in front and none after it, since the document's own blank follows.
    if (at > 0 && IsNameChar(document[at - 1])) text.insert(0, " ");
    if (at < document.size() && IsNameChar(document[at])) text += " ";
  }
  return text;
}

// The edit the compiler assumed at a repair, as a quick fix.
void RepairFix(const Document& document, const kora::OutlineRepair& repair, json& out) {
  const Analysis& analysis = *document.analysis;
  // `diagnostic` counts from zero, unlike `error` of a use in UndefinedFix.
  if (repair.diagnostic >= analysis.findings.size()) return;
  const Finding& finding = analysis.findings[repair.diagnostic];
  const std::string token(Slice(document.text, repair.token));
  switch (repair.edit) {
    case kora::RepairEdit::kInserted: {
      // Right behind the token before, where the script left it out.
      std::uint32_t at = repair.token.start;
      // The last listed token that ends at or before the repaired one decides the place; tokens
      // the repair put in are passed over. With tokens at [0, 1) and [4, 5) and the repair at the
      // second, the text goes in at 1, not 4. With no token before, `at` stays at the repaired
      // token's start.
      for (const kora::OutlineToken& t : analysis.outline.tokens) {
        if (t.span.end > repair.token.start || t.origin == kora::TokenOrigin::kInserted) continue;
        at = t.span.end;
      }
      const std::string text = TerminalText(document.text, repair.terminal, at);
      // A name, number or string has no spelling to offer, so such a repair yields no fix.
      if (text.empty()) return;
      out.push_back(QuickFix(document, "Insert '" + std::string(kora::kTerminalNames[repair.terminal]) + "'",
                             finding, ByteRange{at, at}, text, true));
      break;
    }
    case kora::RepairEdit::kReplaced: {
      const std::string text = TerminalText(document.text, repair.terminal, repair.token.start);
      if (text.empty() || IsNameChar(text.front()) != IsNameChar(text.back())) return;
      out.push_back(QuickFix(document,
                             "Replace '" + token + "' with '" + kora::kTerminalNames[repair.terminal] + "'",
                             finding, repair.token, kora::kTerminalNames[repair.terminal], true));
      break;
    }
    case kora::RepairEdit::kDeleted:
      out.push_back(QuickFix(document, "Delete '" + token + "'", finding, repair.token, "", true));
      break;
    case kora::RepairEdit::kGaveUp:
      break;
  }
}

// The nearest names to an undefined one: commands and the macros defined
// before it, three at most.
void UndefinedFix(const Document& document, const kora::OutlineUse& use, json& out) {
  const Analysis& analysis = *document.analysis;
  // `error` counts from one, with 0 for no finding, hence the "- 1" below and the ">" instead of
  // ">=" here.
  if (use.error == 0 || use.error > analysis.findings.size()) return;
  const Finding& finding = analysis.findings[use.error - 1];
  const std::string_view name = Slice(document.text, use.name);
  std::vector<std::pair<std::size_t, std::string>> near;
  // Longer names may differ more: up to 8 bytes allow 2 edits, 9 allow 3 and 12 allow 4.
  const std::size_t bound = std::max<std::size_t>(2, name.size() / 3);
  const auto consider = [&](std::string_view candidate) {
    const std::size_t d = Distance(name, candidate);
    if (d <= bound) near.emplace_back(d, std::string(candidate));
  };
  for (const BuiltinCommand& command : BuiltinCommands()) consider(command.name);
  for (const kora::OutlineMacro& macro : analysis.outline.macros) {
    // A macro whose definition ends after the use is no candidate.
    if (macro.in_effect && macro.whole.end <= use.name.start)
      consider(Slice(document.text, macro.name));
  }
  // Stable, so at equal distance the commands stay ahead of the macros, in the order they were
  // considered. This matters because only the first three are offered and only the first is marked
  // preferred.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < near.size() && i < 3; ++i) {
    out.push_back(QuickFix(document, "Change to '" + near[i].second + "'", finding, use.name,
                           near[i].second, i == 0));
  }
}

// Both ends count, so ranges that merely touch meet, and so does a bare cursor: [3, 5) and [5, 5)
// give 3 <= 5 and 5 <= 5.
bool Meets(ByteRange a, ByteRange b) { return a.start <= b.end && b.start <= a.end; }

}  // namespace

// Fixes are chosen by where the finding lies, not by where the edit would go. The document must
// have its analysis set: it is dereferenced unchecked, and DocumentStore::Open leaves it null.
json CodeActions(const Document& document, ByteRange range) {
  const Analysis& analysis = *document.analysis;
  json actions = json::array();
  for (const kora::OutlineRepair& repair : analysis.outline.repairs) {
    if (repair.diagnostic < analysis.findings.size() &&
        Meets(analysis.findings[repair.diagnostic].range, range))
      RepairFix(document, repair, actions);
  }
  for (const kora::OutlineUse& use : analysis.outline.uses) {
    if (use.target == kora::UseTarget::kUndefined && use.error != 0 &&
        use.error <= analysis.findings.size() &&
        Meets(analysis.findings[use.error - 1].range, range))
      UndefinedFix(document, use, actions);
  }
  return actions;
}

}  // namespace lsp

namespace lsp {

namespace {

// The macro a rename at an offset is about, and its name; throws Refusal
// for a built-in command, none for a place with no macro.
const kora::OutlineMacro* RenameTarget(const Document& document, std::uint32_t offset) {
  const Outline& outline = document.analysis->outline;
  // A macro found at the offset wins over a use there.
  if (const kora::OutlineMacro* macro = MacroAt(outline, offset)) return macro;
  const kora::OutlineUse* use = UseAt(outline, offset);
  if (use == nullptr) return nullptr;
  const std::string_view name = Slice(document.text, use->name);
  if (use->target == kora::UseTarget::kEditorCommand ||
      use->target == kora::UseTarget::kEnvironmentCommand) {
    throw Refusal{"'" + std::string(name) +
                  "' is a built-in command: only a macro of the script can be renamed."};
  }
  // A use the compiler could not resolve (before the definition, say) still
  // names the macro of that name.
  for (const kora::OutlineMacro& macro : outline.macros) {
    if (SameName(Slice(document.text, macro.name), name)) return &macro;
  }
  return nullptr;
}

// Returns quietly when the new name will do and throws Refusal at the first rule it breaks.
void CheckNewName(const Document& document, std::string_view old_name, std::string_view name) {
  const auto refuse = [&](const std::string& why) {
    throw Refusal{"'" + std::string(name) + "' " + why};
  };
  if (name.empty() || !(common::IsAsciiLetter(static_cast<unsigned char>(name[0])) || name[0] == '_') ||
      !std::all_of(name.begin(), name.end(), IsNameByte)) {
    refuse("is not a name: a letter or '_', then letters, digits and '_'.");
  }
  for (std::string_view keyword : kora::kKeywords) {
    if (SameName(keyword, name)) refuse("is a keyword.");
  }
  if (FindBuiltin(name) != nullptr) refuse("is a built-in command.");
  // This has to come before the loops below: they compare without regard to case and would find
  // the macro itself, refusing "Foo" to "foo".
  if (SameName(old_name, name)) return;  // only the letter case changes
  const Outline& outline = document.analysis->outline;
  for (const kora::OutlineMacro& macro : outline.macros) {
    if (SameName(Slice(document.text, macro.name), name)) refuse("is the name of another macro.");
  }
  // Even an unresolved use counts, as it would come to share its name with the renamed macro.
  for (const kora::OutlineUse& use : outline.uses) {
    if (SameName(Slice(document.text, use.name), name)) refuse("is used in the script already.");
  }
}

}  // namespace

// With no macro at the position the answer is a JSON null, where Rename throws. A Refusal from
// RenameTarget passes through both.
json PrepareRename(const Document& document, Position position) {
  const std::uint32_t offset = document.lines.OffsetOf(position);
  const kora::OutlineMacro* macro = RenameTarget(document, offset);
  if (macro == nullptr) return nullptr;
  const Outline& outline = document.analysis->outline;
  const kora::OutlineUse* use = UseAt(outline, offset);
  // The range is the name at the cursor: the use when the cursor is on one, otherwise the name in
  // the definition.
  const ByteRange range = Contains(macro->name, offset) || use == nullptr ? macro->name : use->name;
  return json{{"range", ToRange(document.lines, range.start, range.end)},
              {"placeholder", std::string(Slice(document.text, range))}};
}

json Rename(const Document& document, Position position, const std::string& new_name) {
  const kora::OutlineMacro* macro = RenameTarget(document, document.lines.OffsetOf(position));
  if (macro == nullptr) throw Refusal{"There is no macro here to rename."};
  const std::string old_name(Slice(document.text, macro->name));
  CheckNewName(document, old_name, new_name);
  const Outline& outline = document.analysis->outline;
  std::vector<ByteRange> places;
  // Places are gathered by name, not by what a use resolved to, so a second definition of the same
  // name and its uses change along with the first. Spellings that differ in case all become
  // `new_name` exactly as given.
  for (const kora::OutlineMacro& m : outline.macros) {
    if (SameName(Slice(document.text, m.name), old_name)) places.push_back(m.name);
  }
  for (const kora::OutlineUse& use : outline.uses) {
    if (SameName(Slice(document.text, use.name), old_name)) places.push_back(use.name);
  }
  std::sort(places.begin(), places.end(),
            [](ByteRange a, ByteRange b) { return a.start < b.start; });
  json edits = json::array();
  // Every range is worked out against the text before the rename, so no edit has to allow for the
  // ones ahead of it.
  for (const ByteRange& place : places) {
    edits.push_back(
        {{"range", ToRange(document.lines, place.start, place.end)}, {"newText", new_name}});
  }
  return json{{"changes", {{document.uri, std::move(edits)}}}};
}

}  // namespace lsp

// SPDX-License-Identifier: MIT
// The answers to the requests about a document's content: completion,
// hover, definition, references and the outline.
#pragma once

#include <nlohmann/json.hpp>

#include "analysis.h"
#include "documents.h"

namespace lsp {

// The parameter a command is known to take, for its description; the
// compiler itself accepts one number or string on any built-in command.
const char* ParameterOf(std::string_view command);

nlohmann::json Completion(const Document& document, Position position);
// `markdown`: the client shows markdown; plain text otherwise.
nlohmann::json Hover(const Document& document, Position position, bool markdown);
nlohmann::json Definition(const Document& document, Position position);
nlohmann::json References(const Document& document, Position position, bool include_declaration);
nlohmann::json DocumentSymbols(const Document& document);

// The quick fixes for the errors that meet a range: the edit the
// compiler's repair assumed, the nearest names for an undefined one.
nlohmann::json CodeActions(const Document& document, ByteRange range);

// A request the server understood but will not carry out, and why.
struct Refusal {
  std::string message;
};

// Renaming a macro: every definition and use of its name, in any letter
// case. A built-in command, or a new name that is no name, a keyword, a
// command or another name of the script, is refused.
nlohmann::json PrepareRename(const Document& document, Position position);
nlohmann::json Rename(const Document& document, Position position, const std::string& new_name);
// The document in its one layout, as edits of the changed lines; for a
// range, only the changed lines that touch it. No edit for a script with
// errors.
nlohmann::json Formatting(const Document& document);
nlohmann::json RangeFormatting(const Document& document, ByteRange range);

// Folding ranges: macros, BEGIN ... END blocks, runs of comments.
nlohmann::json FoldingRanges(const Document& document);
// The legend the semantic tokens are written with, and the tokens.
nlohmann::json SemanticTokensLegend();
nlohmann::json SemanticTokens(const Document& document);
// The other places of the macro or key under the cursor.
nlohmann::json DocumentHighlights(const Document& document, Position position);

// What the answers share.
bool IsNameByte(char ch);
// The text of a range, cut to the document.
std::string_view Slice(const std::string& text, ByteRange range);
// The text with every run of blanks and line breaks made one blank, cut
// to `limit` characters.
std::string OneLine(std::string_view text, std::size_t limit = 80);
bool Contains(ByteRange range, std::uint32_t offset);
const kora::OutlineUse* UseAt(const Outline& outline, std::uint32_t offset);
// The macro under the cursor: a definition's name, or a use the compiler
// resolved to a macro.
const kora::OutlineMacro* MacroAt(const Outline& outline, std::uint32_t offset);

// A range of the document in the protocol's positions.
nlohmann::json ToRange(const LineIndex& lines, std::uint32_t start, std::uint32_t end);

}  // namespace lsp

// SPDX-License-Identifier: MIT
// The answers to the requests about a document's content: completion,
// hover, definition, references and the outline.
#pragma once

#include <nlohmann/json.hpp>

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

// A range of the document in the protocol's positions.
nlohmann::json ToRange(const LineIndex& lines, std::uint32_t start, std::uint32_t end);

}  // namespace lsp

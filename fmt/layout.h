// SPDX-License-Identifier: MIT
// The one layout of a keymap script. The script is compiled with its outline
// recorded; a script without errors is laid out again from the tokens the
// parse read, keeping every comment, the line ends and the text after a
// final byte 26. kora-fmt and the language server call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

// The widest line a block or a macro body is kept on before it is broken
// into one command per line.
inline constexpr std::size_t kLineWidth = 80;

inline constexpr const char kNoRoom[] =
    "%s: the laid-out script would be larger than 65520 bytes; left as it is.\n";

enum class Outcome {
  kLaidOut,      // `text` holds the script in its layout (maybe the same bytes)
  kNotCompiled,  // the script has errors or is no script: `messages` says why
  kNoRoom,       // the layout would not fit in a script: `messages` says so
};

struct Result {
  Outcome outcome = Outcome::kNotCompiled;
  std::string text;
  // What the compiler printed about a script it refused (its error lines or
  // its file message), or the message for kNoRoom.
  std::string messages;
};

// Lays out `document`; `name` is the script's name in messages, printed in
// upper case as the compiler prints it.
Result LayOut(std::string_view document, const std::string& name);

// The configuration image a text compiles to, or none when it has errors
// or is no script.
std::optional<std::vector<std::uint8_t>> CleanImage(std::string_view text);

// Whether two texts both compile without errors to the same bytes.
bool SameMeaning(std::string_view a, std::string_view b);

}  // namespace layout

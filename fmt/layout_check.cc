// SPDX-License-Identifier: MIT
#include "layout_check.h"

#include "layout.h"

namespace layout {

// Lays the text out, compiles it before and after, then lays the result out again; returns the
// first broken promise as a sentence, or an empty string when none is broken.
std::string CheckPromises(std::string_view document) {
  const Result first = LayOut(document, "check.krs");
  // Repeats the tests LayOut makes before it compiles, so a text such as "\r\r" counts as refused
  // without a call to CleanImage.
  const bool script = !document.empty() && document.size() <= 65520 &&
                      document.substr(0, document.find('\x1a')).find_first_not_of('\r') !=
                          std::string_view::npos;
  const auto before = script ? CleanImage(document) : std::nullopt;
  if (!before) {
    if (first.outcome != Outcome::kNotCompiled) return "a script with errors was laid out";
    if (first.messages.empty()) return "a refused script without a message";
    return "";
  }
  // LayOut leaves `text` empty with this outcome, so there is nothing to compile or compare.
  if (first.outcome == Outcome::kNoRoom) return "";
  if (first.outcome != Outcome::kLaidOut) return "a clean script was refused: " + first.messages;
  if (first.text.size() > 65520) return "the layout is larger than a script";
  const auto after = CleanImage(first.text);
  if (!after) return "the laid-out script has errors";
  if (*after != *before) return "the laid-out script compiles to other bytes";
  const Result second = LayOut(first.text, "check.krs");
  if (second.outcome != Outcome::kLaidOut) return "the laid-out script was refused";
  if (second.text != first.text) return "a second layout changed the text";
  return "";
}

}  // namespace layout

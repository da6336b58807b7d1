// SPDX-License-Identifier: MIT
#include "documents.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace lsp {

Utf8Step StepAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::uint32_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) return {1, 1};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
  } else {
    return {1, 1};
  }
  if (at + length > text.size()) return {1, 1};
  std::uint32_t value = lead & (0x7F >> length);
  for (std::uint32_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {1, 1};
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {1, 1};
  return {length, length == 4 ? 2u : 1u};
}

namespace {

// Whether no byte has its high bit set, eight bytes at a time.
bool IsAscii(std::string_view text) {
  std::uint64_t high = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    high |= word;
  }
  for (; at < text.size(); ++at) high |= static_cast<unsigned char>(text[at]);
  return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.reserve(text.size() / 32 + 1);
  starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const bool has_return = std::memchr(begin, '\r', text.size()) != nullptr;
  ascii_ = IsAscii(text);
  for (const char* at = begin; at < end;) {
    const void* next = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* stop = next != nullptr ? static_cast<const char*>(next) : end;
    if (has_return) {
      // A lone carriage return inside the stretch breaks a line too.
      for (const char* r = at; r < stop; ++r) {
        if (*r == '\r' && r + 1 != stop)
          starts_.push_back(static_cast<std::uint32_t>(r + 1 - begin));
        if (*r == '\r' && r + 1 == stop && stop == end)
          starts_.push_back(static_cast<std::uint32_t>(r + 1 - begin));
      }
    }
    if (next == nullptr) break;
    starts_.push_back(static_cast<std::uint32_t>(stop + 1 - begin));
    at = stop + 1;
  }
}

bool LineIndex::BreaksIn(std::uint32_t start, std::uint32_t end) const {
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(text_.size()));
  if (start >= end) return false;
  const std::string_view part = text_.substr(start, end - start);
  return part.find_first_of("\r\n") != std::string_view::npos;
}

void LineIndex::Follow(std::string_view edited, std::uint32_t start, std::uint32_t end,
                       std::string_view inserted, bool removed_breaks) {
  const bool moves_only = !removed_breaks && start <= end &&
                          inserted.find_first_of("\r\n") == std::string_view::npos &&
                          (start == 0 || (start <= edited.size() && edited[start - 1] != '\r'));
  if (!moves_only) {
    *this = LineIndex(edited);
    return;
  }
  // No line start lies inside [start, end]: one there would follow a break
  // taken out, or the "\r" ruled out above. The ones after move.
  const auto first = std::upper_bound(starts_.begin(), starts_.end(), start);
  const std::uint32_t grown = static_cast<std::uint32_t>(inserted.size());
  const std::uint32_t shrunk = end - start;
  for (auto at = first; at != starts_.end(); ++at) *at = *at - shrunk + grown;
  text_ = edited;
  ascii_ = ascii_ && IsAscii(inserted);
  last_offset_ = 0;
  last_ = Position{0, 0};
}

std::uint32_t LineIndex::LineEnd(std::uint32_t line) const {
  std::uint32_t end =
      line + 1 < starts_.size() ? starts_[line + 1] : static_cast<std::uint32_t>(text_.size());
  if (end > starts_[line] && line + 1 < starts_.size()) {
    --end;  // the "\n" or lone "\r"
    if (text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
  }
  return end;
}

std::uint32_t LineIndex::OffsetOf(Position position) const {
  if (position.line >= starts_.size()) return static_cast<std::uint32_t>(text_.size());
  const std::uint32_t end = LineEnd(position.line);
  std::uint32_t at = starts_[position.line];
  std::uint32_t units = 0;
  while (at < end) {
    const Utf8Step step = StepAt(text_, at);
    if (units + step.units > position.character) break;
    units += step.units;
    at += step.bytes;
  }
  return at;
}

Position LineIndex::PositionOf(std::uint32_t offset) const {
  offset = std::min(offset, static_cast<std::uint32_t>(text_.size()));
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::uint32_t>(after - starts_.begin() - 1);
  if (ascii_) return Position{line, offset - starts_[line]};
  Position position{line, 0};
  std::uint32_t at = starts_[line];
  if (last_.line == line && last_offset_ >= at && last_offset_ <= offset) {
    position = last_;
    at = last_offset_;
  }
  while (at < offset) {
    const Utf8Step step = StepAt(text_, at);
    if (at + step.bytes > offset) break;  // inside a character: its start
    position.character += step.units;
    at += step.bytes;
  }
  last_offset_ = at;
  last_ = position;
  return position;
}

bool ApplyChange(std::string& text, const TextChange& change) {
  if (!change.has_range) {
    text = change.text;
    return true;
  }
  const LineIndex lines(text);
  const std::uint32_t start = lines.OffsetOf(change.start);
  const std::uint32_t end = lines.OffsetOf(change.end);
  if (start > end) return false;
  text.replace(start, end - start, change.text);
  return true;
}

namespace {

bool Before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// The position right after a text inserted at `at`: lines are counted as
// the protocol counts them, columns in UTF-16 units.
Position After(Position at, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (ch == '\n' || ch == '\r') {
      i += ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      ++at.line;
      at.character = 0;
      continue;
    }
    const Utf8Step step = StepAt(text, i);
    at.character += step.units;
    i += step.bytes;
  }
  return at;
}

struct Splice {
  std::uint32_t start;
  std::uint32_t end;
  const std::string* text;
};

// The text with each range (in ascending order, none overlapping) replaced.
std::string Spliced(std::string_view text, const std::vector<Splice>& splices) {
  std::size_t size = text.size();
  for (const Splice& s : splices) size = size - (s.end - s.start) + s.text->size();
  std::string out;
  out.reserve(size);
  std::uint32_t at = 0;
  for (const Splice& s : splices) {
    out.append(text.substr(at, s.start - at));
    out.append(*s.text);
    at = s.end;
  }
  out.append(text.substr(at));
  return out;
}

bool IsBreak(char ch) { return ch == '\r' || ch == '\n'; }

bool BreakAtEnds(const std::string& text) {
  return !text.empty() && (IsBreak(text.front()) || IsBreak(text.back()));
}

// Whether an edit changes how line breaks pair up around it (a "\r" put or
// left in front of a "\n"), so that later positions cannot be worked out
// from the text before it.
bool JoinsLineBreaks(std::string_view text, const Splice& s) {
  const char before_new = s.text->empty() ? (s.start > 0 ? text[s.start - 1] : '\0') : s.text->back();
  const bool newline_after = s.end < text.size() && text[s.end] == '\n';
  const bool return_before = s.start > 0 && text[s.start - 1] == '\r';
  return (before_new == '\r' && newline_after) ||
         (return_before && !s.text->empty() && s.text->front() == '\n') ||
         (return_before && s.end < text.size() && text[s.end] == '\n' && s.start != s.end);
}

}  // namespace

ChangeOutcome ApplyChanges(std::string& text, const std::vector<TextChange>& changes,
                           const LineIndex* kept) {
  ChangeOutcome outcome;
  std::size_t i = 0;
  while (i < changes.size()) {
    if (!changes[i].has_range) {
      text = changes[i++].text;
      ++outcome.passes;
      continue;
    }
    std::optional<LineIndex> built;
    if (outcome.passes != 0 || kept == nullptr) built.emplace(text);
    const LineIndex& lines = built ? *built : *kept;
    std::vector<Splice> run;
    enum { kEither, kForward, kBackward } direction = kEither;
    // Forward: where the last edit's new text ends, in the text as edited
    // and in the text of this pass.
    Position edited_end;
    Position original_end;
    std::uint32_t original_end_offset = 0;
    Position first_start;  // backward: the start of the last edit
    bool stop = false;
    for (; i < changes.size() && changes[i].has_range && !stop; ++i) {
      const TextChange& change = changes[i];
      // A position after the last forward edit, in this pass's text.
      const auto back = [&](Position p) {
        if (p.line == edited_end.line)
          return Position{original_end.line, original_end.character + (p.character - edited_end.character)};
        return Position{p.line - edited_end.line + original_end.line, p.character};
      };
      Position start = change.start;
      Position end = change.end;
      auto way = direction;
      if (!run.empty()) {
        if (direction != kForward && !Before(first_start, end) && !Before(first_start, start)) {
          way = kBackward;
        } else if (direction != kBackward && !Before(start, edited_end) &&
                   !Before(end, edited_end)) {
          way = kForward;
          start = back(start);
          end = back(end);
        } else {
          break;  // turns back: the next pass
        }
      }
      const Splice splice{lines.OffsetOf(start), lines.OffsetOf(end), &change.text};
      // A position past a line's or the text's end, or inside a character,
      // means a place that the edits before may have moved: the next pass
      // settles it.
      const auto exact = [&](Position p, std::uint32_t offset) {
        const Position back_again = lines.PositionOf(offset);
        return back_again.line == p.line && back_again.character == p.character;
      };
      if (!run.empty() &&
          ((way == kBackward && splice.end > run.back().start) ||
           (way == kForward && splice.start < original_end_offset) ||
           !exact(start, splice.start) || !exact(end, splice.end))) {
        break;
      }
      // An edit that meets the last one where a line break is: the breaks
      // around them may pair up otherwise in the edited text.
      if (!run.empty() &&
          (way == kBackward ? splice.end == run.back().start
                            : splice.start == original_end_offset) &&
          (BreakAtEnds(*splice.text) || BreakAtEnds(*run.back().text) ||
           (splice.start > 0 && IsBreak(text[splice.start - 1])) ||
           (splice.end < text.size() && IsBreak(text[splice.end])) ||
           (run.back().start > 0 && IsBreak(text[run.back().start - 1])) ||
           (run.back().end < text.size() && IsBreak(text[run.back().end])))) {
        break;
      }
      if (splice.start > splice.end) {
        outcome.all_applied = false;
        continue;
      }
      if (!run.empty()) direction = way;
      // Where the edit starts in the text as edited so far.
      Position edited_start = lines.PositionOf(splice.start);
      if (way == kForward) {
        edited_start = edited_start.line == original_end.line
                           ? Position{edited_end.line, edited_end.character +
                                                           (edited_start.character -
                                                            original_end.character)}
                           : Position{edited_start.line - original_end.line + edited_end.line,
                                      edited_start.character};
      }
      run.push_back(splice);
      first_start = change.start;
      edited_end = After(edited_start, change.text);
      original_end = lines.PositionOf(splice.end);
      original_end_offset = splice.end;
      stop = JoinsLineBreaks(text, splice);
    }
    if (direction == kBackward) std::reverse(run.begin(), run.end());
    if (run.size() == 1) {
      // One edit (a keystroke) is made in place, without a copy of the text.
      text.replace(run[0].start, run[0].end - run[0].start, *run[0].text);
      ++outcome.passes;
    } else if (!run.empty()) {
      text = Spliced(text, run);
      ++outcome.passes;
    }
  }
  return outcome;
}

Document& DocumentStore::Open(const std::string& uri, std::string text, std::int64_t version) {
  Document& document = documents_[uri];
  document.uri = uri;
  document.text = std::move(text);
  document.version = version;
  document.too_large = false;
  document.analysis.reset();
  return document;
}

const Document* DocumentStore::Find(const std::string& uri) const {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

Document* DocumentStore::Find(const std::string& uri) {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace lsp

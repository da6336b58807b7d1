// SPDX-License-Identifier: MIT
// Open documents: their text, and the mapping between byte offsets and the
// protocol's positions (line, and column in UTF-16 code units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;  // UTF-16 code units from the line's start
};

// Where every line of a text starts. Lines end at "\n", "\r\n" or a lone
// "\r", as the protocol counts them.
class LineIndex {
 public:
  LineIndex() : starts_{0} {}
  explicit LineIndex(std::string_view text);
  // The byte offset of a position. A column past the line's end means the
  // line's end, a line past the last one the text's end; a column inside a
  // character means that character's start.
  std::uint32_t OffsetOf(Position position) const;
  Position PositionOf(std::uint32_t offset) const;
  std::uint32_t LineCount() const { return static_cast<std::uint32_t>(starts_.size()); }
  // Follows the replacement of the bytes [start, end) of the indexed text by
  // `inserted`; `edited` is the text after it. When neither the bytes taken
  // out nor the ones put in break a line and no "\r" stands just before the
  // edit, the lines after it only move; otherwise the index is built again.
  // `removed_breaks` tells whether the bytes taken out held a line break
  // (the caller knows it before the text changes).
  void Follow(std::string_view edited, std::uint32_t start, std::uint32_t end,
              std::string_view inserted, bool removed_breaks);
  // Whether the bytes [start, end) of the indexed text hold a line break.
  bool BreaksIn(std::uint32_t start, std::uint32_t end) const;

 private:
  // The byte offset where the line's text ends, before its line break.
  std::uint32_t LineEnd(std::uint32_t line) const;

  std::string_view text_;
  std::vector<std::uint32_t> starts_;
  bool ascii_ = true;  // every byte is one UTF-16 unit
  // The last position found: offsets asked for in order along a long line
  // (the diagnostics of a one-line script) are counted from it, not from
  // the line's start.
  mutable std::uint32_t last_offset_ = 0;
  mutable Position last_{0, 0};
};

// The length in bytes of the UTF-8 sequence that starts with this byte and
// the UTF-16 units it stands for; a byte that starts no valid sequence is
// one byte and one unit.
struct Utf8Step {
  std::uint32_t bytes;
  std::uint32_t units;
};
Utf8Step StepAt(std::string_view text, std::size_t at);

struct Analysis;

// An open document. Its line index and analysis follow every change of
// its text.
struct Document {
  std::string uri;
  std::string text;
  // Set when the client's text is larger than kMaxDocumentBytes: the text
  // is dropped and nothing is compiled until a whole new text comes.
  bool too_large = false;
  std::int64_t version = 0;
  // Where the lines of `text` start, built once for every change.
  LineIndex lines;
  // The result of compiling `text`, made after every change.
  std::shared_ptr<const Analysis> analysis;
};

// A change of a document: a range replaced by new text, or (no range) the
// whole text.
struct TextChange {
  bool has_range = false;
  Position start;
  Position end;
  std::string text;
};

// The largest document the server keeps; a larger one is refused.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{4} << 20;

// Applies one change; false (text unchanged) when the range's start lies
// behind its end.
bool ApplyChange(std::string& text, const TextChange& change);

struct ChangeOutcome {
  bool all_applied = true;  // false when a range ended before its start (that change is skipped)
  std::size_t passes = 0;   // the times the text was rebuilt
};

// Applies the changes of one notification in order, each to the text the
// ones before it left. The edits of a run that goes through the text in one
// direction (each after the last, or each before it, as an editor sends a
// rename or a multi-cursor edit) are resolved through one line index and
// spliced in one pass; only a change that turns back starts another pass.
// `lines`, when given, is the line index of `text` as it is (the one a
// document keeps), used for the first pass.
ChangeOutcome ApplyChanges(std::string& text, const std::vector<TextChange>& changes,
                           const LineIndex* lines = nullptr);

class DocumentStore {
 public:
  Document& Open(const std::string& uri, std::string text, std::int64_t version);
  Document* Find(const std::string& uri);
  const Document* Find(const std::string& uri) const;
  void Close(const std::string& uri) { documents_.erase(uri); }
  std::size_t Count() const { return documents_.size(); }

 private:
  std::map<std::string, Document> documents_;
};

}  // namespace lsp

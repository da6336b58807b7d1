// SPDX-License-Identifier: MIT
// Formatting through the one layout of a script: the whole document, or
// the changed lines that touch a range.
#include <algorithm>
#include <string_view>
#include <vector>

#include "layout.h"
#include "queries.h"

using nlohmann::json;

namespace lsp {

namespace {

// A run of lines replaced: old bytes [old_start, old_end) by new bytes
// [new_start, new_end), both on line starts.
struct Hunk {
  std::uint32_t old_start = 0;
  std::uint32_t old_end = 0;
  std::uint32_t new_start = 0;
  std::uint32_t new_end = 0;
};

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// The hunks that turn `before` into `after`, line by line (a longest
// common subsequence of lines when the two are small enough, else one
// hunk from the first changed line to the last).
std::vector<Hunk> LineHunks(std::string_view before, std::string_view after) {
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  std::vector<std::uint32_t> a_at(a.size() + 1, 0);
  std::vector<std::uint32_t> b_at(b.size() + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) a_at[i + 1] = a_at[i] + static_cast<std::uint32_t>(a[i].size());
  for (std::size_t i = 0; i < b.size(); ++i) b_at[i + 1] = b_at[i] + static_cast<std::uint32_t>(b[i].size());
  const std::size_t n = a.size() - head - tail;
  const std::size_t m = b.size() - head - tail;
  std::vector<Hunk> hunks;
  if (n == 0 && m == 0) return hunks;
  constexpr std::size_t kMostCells = 1 << 22;
  if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMostCells) {
    hunks.push_back(Hunk{a_at[head], a_at[head + n], b_at[head], b_at[head + m]});
    return hunks;
  }
  // common[i][j]: the longest common run of lines of a[i..] and b[j..].
  std::vector<std::uint16_t> common((n + 1) * (m + 1), 0);
  const auto cell = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
    return common[i * (m + 1) + j];
  };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      cell(i, j) = a[head + i] == b[head + j]
                       ? static_cast<std::uint16_t>(cell(i + 1, j + 1) + 1)
                       : std::max(cell(i + 1, j), cell(i, j + 1));
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] == b[head + j]) {
      ++i;
      ++j;
      continue;
    }
    Hunk hunk{a_at[head + i], 0, b_at[head + j], 0};
    while ((i < n || j < m) && !(i < n && j < m && a[head + i] == b[head + j])) {
      if (j == m || (i < n && cell(i + 1, j) >= cell(i, j + 1))) {
        ++i;
      } else {
        ++j;
      }
    }
    hunk.old_end = a_at[head + i];
    hunk.new_end = b_at[head + j];
    hunks.push_back(hunk);
  }
  return hunks;
}

json EditsOf(const Document& document, const std::string& after, const std::vector<Hunk>& hunks) {
  json edits = json::array();
  for (const Hunk& hunk : hunks) {
    edits.push_back(
        {{"range", ToRange(document.lines, hunk.old_start, hunk.old_end)},
         {"newText", after.substr(hunk.new_start, hunk.new_end - hunk.new_start)}});
  }
  return edits;
}

// The document laid out, or nothing when it cannot be (errors, too large).
bool LaidOut(const Document& document, std::string& after) {
  if (document.too_large) return false;
  layout::Result result = layout::LayOut(document.text, "SCRIPT.KRS");
  if (result.outcome != layout::Outcome::kLaidOut) return false;
  after = std::move(result.text);
  return true;
}

}  // namespace

json Formatting(const Document& document) {
  std::string after;
  if (!LaidOut(document, after) || after == document.text) return json::array();
  return EditsOf(document, after, LineHunks(document.text, after));
}

// Only the hunks that touch the range's lines. Taking some hunks and not
// others could join text the layout keeps apart; the text they give must
// compile to the same bytes as the document, or the range gets nothing.
json RangeFormatting(const Document& document, ByteRange range) {
  std::string after;
  if (!LaidOut(document, after) || after == document.text) return json::array();
  const std::vector<Hunk> all = LineHunks(document.text, after);
  std::vector<Hunk> chosen;
  for (const Hunk& hunk : all) {
    if (hunk.old_start <= range.end && range.start <= hunk.old_end) chosen.push_back(hunk);
  }
  if (chosen.empty()) return json::array();
  if (chosen.size() != all.size()) {
    std::string mixed;
    std::uint32_t at = 0;
    for (const Hunk& hunk : chosen) {
      mixed.append(document.text, at, hunk.old_start - at);
      mixed.append(after, hunk.new_start, hunk.new_end - hunk.new_start);
      at = hunk.old_end;
    }
    mixed.append(document.text, at);
    if (!layout::SameMeaning(document.text, mixed)) return json::array();
  }
  return EditsOf(document, after, chosen);
}

}  // namespace lsp

// SPDX-License-Identifier: MIT
#include "documents.h"

#include <algorithm>
#include <cstring>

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

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.reserve(text.size() / 32 + 1);
  starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const bool has_return = std::memchr(begin, '\r', text.size()) != nullptr;
  ascii_ = std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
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

Document& DocumentStore::Open(const std::string& uri, std::string text, std::int64_t version) {
  Document& document = documents_[uri];
  document.uri = uri;
  document.text = std::move(text);
  document.version = version;
  document.analysis.reset();
  return document;
}

Document* DocumentStore::Find(const std::string& uri) {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace lsp

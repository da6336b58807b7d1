// SPDX-License-Identifier: MIT
#include "framing.h"

#include <algorithm>

#include "common/ascii.h"

namespace lsp {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The body length a header block announces, or an empty problem text and
// false. Headers other than Content-Length are accepted and ignored.
bool ParseHeader(std::string_view block, std::size_t& length, std::string& problem) {
  bool found = false;
  while (!block.empty()) {
    const std::size_t eol = block.find("\r\n");
    std::string_view line = block.substr(0, eol);
    block = eol == std::string_view::npos ? std::string_view() : block.substr(eol + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      problem = "header line without a name and a colon";
      return false;
    }
    if (!common::SameIgnoringCase(Trim(line.substr(0, colon)), kLengthName)) continue;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      problem = "Content-Length is not a decimal number";
      return false;
    }
    std::size_t n = 0;
    for (char ch : value) n = n * 10 + static_cast<std::size_t>(ch - '0');
    if (n > kMaxBodyBytes) {
      problem = "Content-Length is larger than " + std::to_string(kMaxBodyBytes);
      return false;
    }
    if (found && n != length) {
      problem = "two different Content-Length headers";
      return false;
    }
    length = n;
    found = true;
  }
  if (!found) problem = "no Content-Length header";
  return found;
}

// The position of the first whole "Content-Length" in the text, any case.
std::size_t FindLengthName(std::string_view text) {
  for (std::size_t at = 0; at + kLengthName.size() <= text.size(); ++at) {
    if (common::SameIgnoringCase(text.substr(at, kLengthName.size()), kLengthName)) return at;
  }
  return std::string_view::npos;
}

// True when the text holds a whole line of the form "Name: value".
bool HasHeaderLine(std::string_view text) {
  for (std::size_t eol = text.find("\r\n"); eol != std::string_view::npos;
       eol = text.find("\r\n")) {
    const std::size_t colon = text.substr(0, eol).find(':');
    if (colon != std::string_view::npos && colon > 0) return true;
    text.remove_prefix(eol + 2);
  }
  return false;
}

}  // namespace

void FrameReader::Drop(std::size_t count) {
  start_ += count;
  // Compact once the consumed part is most of the buffer.
  if (start_ > 4096 && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

void FrameReader::SkipToNextHeader(std::size_t from) {
  // A header block may begin with any header; "Content-Length" is the one
  // every message carries, so the next message starts at it or before. A
  // part of the name at the very end is kept: the rest may still come.
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  for (std::size_t at = from; at < rest.size(); ++at) {
    const std::string_view here = rest.substr(at, kLengthName.size());
    if (common::SameIgnoringCase(here, kLengthName.substr(0, here.size()))) {
      Drop(at);
      return;
    }
  }
  Drop(rest.size());
}

FrameStatus FrameReader::Next(std::string& body, std::string& problem) {
  if (resyncing_) {
    // After a broken header, whatever comes up to the next Content-Length
    // belongs to it.
    SkipToNextHeader(0);
    const std::string_view rest = std::string_view(buffer_).substr(start_);
    if (rest.size() < kLengthName.size()) return FrameStatus::kNeedMore;
    resyncing_ = false;
  }
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  const std::size_t end = rest.find(kHeaderEnd);
  if (end == std::string_view::npos || end > kMaxHeaderBytes) {
    if (rest.size() <= kMaxHeaderBytes) return FrameStatus::kNeedMore;
    problem = "header block longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
    Drop(1);
    resyncing_ = true;
    return FrameStatus::kBadHeader;
  }
  std::size_t length = 0;
  if (!ParseHeader(rest.substr(0, end), length, problem)) {
    // Noise in front of a good header: resume at its Content-Length.
    // Otherwise drop the block and what may be its body.
    const std::size_t later = FindLengthName(rest.substr(1, end - 1));
    std::size_t ignored = 0;
    std::string unused;
    if (later != std::string_view::npos && !HasHeaderLine(rest.substr(0, later + 1)) &&
        ParseHeader(rest.substr(later + 1, end - later - 1), ignored, unused)) {
      Drop(later + 1);
    } else {
      Drop(end + kHeaderEnd.size());
      resyncing_ = true;
    }
    return FrameStatus::kBadHeader;
  }
  const std::size_t total = end + kHeaderEnd.size() + length;
  if (rest.size() < total) return FrameStatus::kNeedMore;
  body.assign(rest.substr(end + kHeaderEnd.size(), length));
  Drop(total);
  return FrameStatus::kMessage;
}

std::string Frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace lsp

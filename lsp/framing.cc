// SPDX-License-Identifier: MIT
#include "framing.h"

#include <algorithm>
#include <cstdint>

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

enum class Header {
  kGood,
  kTooLarge,  // a good header whose length is above kMaxBodyBytes
  kBroken,    // `problem` says why
};

// The body length a header block announces. Headers other than
// Content-Length are accepted and ignored. A length of more digits than a
// 64-bit count holds is taken as the largest count: its body is the rest of
// the stream.
Header ParseHeader(std::string_view block, std::uint64_t& length, std::string& problem) {
  bool found = false;
  while (!block.empty()) {
    const std::size_t eol = block.find("\r\n");
    std::string_view line = block.substr(0, eol);
    block = eol == std::string_view::npos ? std::string_view() : block.substr(eol + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      problem = "header line without a name and a colon";
      return Header::kBroken;
    }
    if (!common::SameIgnoringCase(Trim(line.substr(0, colon)), kLengthName)) continue;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      problem = "Content-Length is not a decimal number";
      return Header::kBroken;
    }
    std::uint64_t n = 0;
    for (char ch : value) {
      const auto digit = static_cast<std::uint64_t>(ch - '0');
      n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    }
    if (found && n != length) {
      problem = "two different Content-Length headers";
      return Header::kBroken;
    }
    length = n;
    found = true;
  }
  if (!found) {
    problem = "no Content-Length header";
    return Header::kBroken;
  }
  if (length > kMaxBodyBytes) {
    problem = "Content-Length " + std::to_string(length) + " is larger than " +
              std::to_string(kMaxBodyBytes) + "; the body is skipped";
    return Header::kTooLarge;
  }
  return Header::kGood;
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

void FrameReader::Feed(std::string_view bytes) {
  const std::size_t skipped =
      static_cast<std::size_t>(std::min<std::uint64_t>(skipping_, bytes.size()));
  skipping_ -= skipped;
  buffer_.append(bytes.substr(skipped));
}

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
  std::uint64_t length = 0;
  const Header header = ParseHeader(rest.substr(0, end), length, problem);
  if (header == Header::kTooLarge) {
    // The body is skipped, the part held now and the rest as it comes.
    Drop(end + kHeaderEnd.size());
    const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(Pending(), length));
    Drop(held);
    skipping_ = length - held;
    return FrameStatus::kBadHeader;
  }
  if (header == Header::kBroken) {
    // Noise in front of a good header: resume at its Content-Length.
    // Otherwise drop the block and what may be its body.
    const std::size_t later = FindLengthName(rest.substr(1, end - 1));
    std::uint64_t ignored = 0;
    std::string unused;
    if (later != std::string_view::npos && !HasHeaderLine(rest.substr(0, later + 1)) &&
        ParseHeader(rest.substr(later + 1, end - later - 1), ignored, unused) != Header::kBroken) {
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

JsonExtent MeasureJson(std::string_view json, JsonExtent limit) {
  JsonExtent deepest;
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char ch = json[i];
    if (in_string) {
      if (ch == '\\') {
        ++i;
      } else if (ch == '"') {
        in_string = false;
      }
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      deepest.depth = std::max(deepest.depth, ++depth);
      ++deepest.items;
    } else if (ch == ',') {
      ++deepest.items;
    } else if ((ch == ']' || ch == '}') && depth > 0) {
      --depth;
    }
    if (deepest.depth > limit.depth || deepest.items > limit.items) break;
  }
  return deepest;
}

std::string Frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace lsp

// SPDX-License-Identifier: MIT
// Message framing of the protocol: a header block of "Name: value" lines
// ended by an empty line, then exactly Content-Length bytes of body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lsp {

// A header block longer than this can only be noise.
inline constexpr std::size_t kMaxHeaderBytes = 8192;
// The largest body accepted: a document of the largest size the server
// keeps, in JSON with every byte escaped, and room to spare. A larger
// Content-Length is refused and its body skipped unread.
inline constexpr std::size_t kMaxBodyBytes = 64u << 20;
// The deepest nesting of arrays and objects in a message taken.
inline constexpr std::size_t kMaxNesting = 512;
// The most items (values in arrays, members of objects) in a message taken.
// Each costs tens of bytes once parsed: 64 MiB of "0," would take more than
// a gigabyte. The largest change a client sends, thousands of edits, holds
// a few hundred thousand.
inline constexpr std::size_t kMaxItems = 1u << 21;

enum class FrameStatus {
  kMessage,    // `body` holds the next message
  kNeedMore,   // no complete message yet
  kBadHeader,  // a broken header block was dropped; `problem` says why
};

// Collects bytes as they arrive and cuts them into message bodies. After a
// broken header it skips to the next "Content-Length" and goes on. The body
// of a Content-Length above kMaxBodyBytes is skipped as it arrives, never
// held: nothing inside it is taken for a message.
class FrameReader {
 public:
  void Feed(std::string_view bytes);
  FrameStatus Next(std::string& body, std::string& problem);
  // Bytes held that do not yet make a message.
  std::size_t Pending() const { return buffer_.size() - start_; }

 private:
  void Drop(std::size_t count);
  void SkipToNextHeader(std::size_t from);

  std::string buffer_;
  std::size_t start_ = 0;       // bytes before this are consumed
  bool resyncing_ = false;      // dropping bytes up to the next header
  std::uint64_t skipping_ = 0;  // bytes of a refused body still to come
};

// The size of a JSON text as the parser would build it, measured without
// parsing: how deep its arrays and objects nest, and how many items they
// hold (counted by their openings and commas, so an empty one counts one).
// Brackets and commas inside strings do not count. A text that is no JSON
// may be misjudged past its first fault, where the parser stops anyway.
struct JsonExtent {
  std::size_t depth = 0;
  std::size_t items = 0;
};

// The extent of `json`; the count stops once either figure passes `limit`,
// which is then what it shows.
JsonExtent MeasureJson(std::string_view json, JsonExtent limit);

// The body with its header, ready to write.
std::string Frame(std::string_view body);

}  // namespace lsp

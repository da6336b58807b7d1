// SPDX-License-Identifier: MIT
// Message framing of the protocol: a header block of "Name: value" lines
// ended by an empty line, then exactly Content-Length bytes of body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lsp {

// A header block longer than this can only be noise.
inline constexpr std::size_t kMaxHeaderBytes = 8192;
// The largest body accepted; a script is at most 64K, so this leaves room
// for any document in JSON with every byte escaped.
inline constexpr std::size_t kMaxBodyBytes = 16u << 20;

enum class FrameStatus {
  kMessage,    // `body` holds the next message
  kNeedMore,   // no complete message yet
  kBadHeader,  // a broken header block was dropped; `problem` says why
};

// Collects bytes as they arrive and cuts them into message bodies. After a
// broken header it skips to the next "Content-Length" and goes on.
class FrameReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  FrameStatus Next(std::string& body, std::string& problem);
  // Bytes held that do not yet make a message.
  std::size_t Pending() const { return buffer_.size() - start_; }

 private:
  void Drop(std::size_t count);
  void SkipToNextHeader(std::size_t from);

  std::string buffer_;
  std::size_t start_ = 0;   // bytes before this are consumed
  bool resyncing_ = false;  // dropping bytes up to the next header
};

// The body with its header, ready to write.
std::string Frame(std::string_view body);

}  // namespace lsp

// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to an initialized server as a client's stream: any
// input must be answered with well-framed JSON, never a crash, a hang or a
// leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framing.h"
#include "server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lsp::FrameReader sent;
  lsp::Server server([&](std::string_view bytes) { sent.Feed(bytes); });
  server.Feed(lsp::Frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"));
  // The stream arrives in two reads, cut where the first byte says.
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : static_cast<unsigned char>(data[0]) % size;
  server.Feed(stream.substr(0, cut));
  server.Feed(stream.substr(cut));
  std::string body;
  std::string problem;
  for (;;) {
    const lsp::FrameStatus status = sent.Next(body, problem);
    if (status == lsp::FrameStatus::kNeedMore) break;
    if (status == lsp::FrameStatus::kBadHeader) __builtin_trap();
    if (nlohmann::json::parse(body, nullptr, false).is_discarded()) __builtin_trap();
  }
  if (sent.Pending() != 0) __builtin_trap();
  return 0;
}

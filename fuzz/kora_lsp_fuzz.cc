// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to an initialized server as a client's stream, then
// opens them as a script and asks every document method about it at a
// place the first bytes pick: any input must be answered with well-framed
// JSON, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  const auto byte = [&](std::size_t i) { return size > i ? data[i] : 0u; };
  const nlohmann::json position{{"line", byte(1) % 8}, {"character", byte(2) % 48}};
  const nlohmann::json end{{"line", byte(3) % 8}, {"character", byte(4) % 48}};
  const std::string uri = "file:///fuzz.krs";
  const auto send = [&](const nlohmann::json& message) {
    server.Feed(lsp::Frame(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  };
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", std::string(stream)}}}}}});
  int id = 1;
  for (const std::string& method : lsp::DocumentMethodNames()) {
    send({{"jsonrpc", "2.0"},
          {"id", id++},
          {"method", method},
          {"params",
           {{"textDocument", {{"uri", uri}}},
            {"position", position},
            {"range", {{"start", position}, {"end", end}}},
            {"context", {{"diagnostics", nlohmann::json::array()}, {"includeDeclaration", true}}},
            {"newName", byte(5) % 2 ? "Renamed" : "CursorUp"}}}});
  }
  // An edit that changes a piece of it, the document's diagnostics again.
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didChange"},
        {"params",
         {{"textDocument", {{"uri", uri}, {"version", 2}}},
          {"contentChanges",
           {{{"range", {{"start", position}, {"end", end}}}, {"text", stream.substr(0, cut)}}}}}}});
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

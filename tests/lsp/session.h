// SPDX-License-Identifier: MIT
// A server driven in-process: messages go in as framed bytes, and what the
// server sends comes back parsed, in order.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framing.h"
#include "server.h"

namespace lsp::test {

using nlohmann::json;

class Session {
 public:
  Session() : server_([this](std::string_view bytes) { received_.Feed(bytes); }) {}

  void FeedBytes(std::string_view bytes) { server_.Feed(bytes); }
  void Send(const json& message) { FeedBytes(Frame(message.dump())); }
  void Request(int id, const std::string& method, const json& params = json::object()) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  void Notify(const std::string& method, const json& params = json::object()) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }

  // Every message the server has sent and no test has taken yet.
  std::deque<json> Take() {
    std::string body;
    std::string problem;
    std::deque<json> messages;
    while (received_.Next(body, problem) == FrameStatus::kMessage)
      messages.push_back(json::parse(body));
    EXPECT_EQ(received_.Pending(), 0u) << "the server sent an incomplete frame";
    return messages;
  }
  // The one message the server sent since the last look.
  json TakeOne() {
    std::deque<json> messages = Take();
    EXPECT_EQ(messages.size(), 1u) << json(messages).dump();
    return messages.empty() ? json() : messages.front();
  }
  // The reply to a request, with nothing else sent.
  json Call(int id, const std::string& method, const json& params = json::object()) {
    Request(id, method, params);
    json reply = TakeOne();
    EXPECT_EQ(reply.value("id", json()), id) << reply.dump();
    return reply;
  }

  void Initialize() {
    json reply = Call(1, "initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    Notify("initialized");
    ASSERT_TRUE(Take().empty());
  }
  // Opens a document and returns the diagnostics published for it.
  json Open(const std::string& uri, const std::string& text, int version = 1) {
    Notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "kora"}, {"version", version}, {"text", text}}}});
    return Diagnostics(uri);
  }
  // The diagnostics of the one publication the server just sent.
  json Diagnostics(const std::string& uri) {
    json message = TakeOne();
    EXPECT_EQ(message.value("method", ""), "textDocument/publishDiagnostics") << message.dump();
    EXPECT_EQ(message["params"].value("uri", ""), uri);
    return message["params"]["diagnostics"];
  }

  Server& server() { return server_; }

 private:
  FrameReader received_;
  Server server_;
};

inline json At(int line, int character) { return {{"line", line}, {"character", character}}; }
inline json Range(int l1, int c1, int l2, int c2) {
  return {{"start", At(l1, c1)}, {"end", At(l2, c2)}};
}
inline json DocumentAt(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", At(line, character)}};
}

}  // namespace lsp::test

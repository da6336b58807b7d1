// SPDX-License-Identifier: MIT
// The language server: reads framed JSON-RPC messages, keeps the open
// documents, compiles each on every change and answers the requests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents.h"
#include "framing.h"
#include "common/version.h"

namespace lsp {

inline constexpr const char kServerName[] = "kora-lsp";
inline constexpr const char kServerVersion[] = KORA_VERSION;

// JSON-RPC and protocol error codes.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// The methods of requests about one document, in the order the server
// announces them.
std::vector<std::string> DocumentMethodNames();

class Server {
 public:
  // Every framed message the server sends goes to `send`.
  explicit Server(std::function<void(std::string_view)> send) : send_(std::move(send)) {}

  // Takes bytes as they come from the client and handles every message
  // they complete.
  void Feed(std::string_view bytes);
  // Handles one message body.
  void HandleBody(std::string_view body);

  // True after "exit"; the process then ends with ExitCode().
  bool Finished() const { return finished_; }
  // 0 after "shutdown", 1 without (also when the input ends first).
  int ExitCode() const { return shut_down_ ? 0 : 1; }
  const DocumentStore& Documents() const { return documents_; }

 private:
  void Handle(const nlohmann::json& message);
  nlohmann::json Request(const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, const nlohmann::json& params);
  // Compiles a document and publishes its diagnostics.
  void Publish(Document& document);

  void Send(const nlohmann::json& message);
  void Reply(const nlohmann::json& id, nlohmann::json result);
  void ReplyError(const nlohmann::json& id, int code, const std::string& message);
  void Log(const std::string& message);

  std::function<void(std::string_view)> send_;
  FrameReader reader_;
  DocumentStore documents_;
  bool initialized_ = false;
  bool hover_markdown_ = false;  // the client shows a hover's markdown
  bool shut_down_ = false;
  bool finished_ = false;
};

}  // namespace lsp

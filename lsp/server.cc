// SPDX-License-Identifier: MIT
#include "server.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>

#include "analysis.h"
#include "common/ascii.h"
#include "queries.h"

namespace lsp {

using nlohmann::json;

namespace {

// DiagnosticSeverity, TextDocumentSyncKind and MessageType values.
constexpr int kSyncIncremental = 2;
constexpr int kMessageError = 1;

// Thrown for a request whose method the server does not know.
struct UnknownMethod {};

// Thrown when a request's parameters are not what its method takes.
struct BadParams {
  std::string message;
};

const json& Member(const json& object, const char* name) {
  if (!object.is_object() || !object.contains(name))
    throw BadParams{std::string("missing \"") + name + "\""};
  return object.at(name);
}

std::string StringMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_string()) throw BadParams{std::string("\"") + name + "\" is not a string"};
  return value.get<std::string>();
}

std::uint32_t IndexMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
      value.get<std::int64_t>() > 0xFFFFFFFFLL) {
    throw BadParams{std::string("\"") + name + "\" is not a line or column number"};
  }
  return static_cast<std::uint32_t>(value.get<std::int64_t>());
}

Position PositionMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  return Position{IndexMember(value, "line"), IndexMember(value, "character")};
}

std::string UriOf(const json& params) {
  return StringMember(Member(params, "textDocument"), "uri");
}

// The name the compiler's messages print for a document: the last part of
// its URI, in upper case as the command line prints a script's name.
std::string FileNameOf(const std::string& uri) {
  std::string name = uri.substr(uri.find_last_of('/') + 1);
  std::string decoded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto hex = [](char ch) {
      return ch >= '0' && ch <= '9'   ? ch - '0'
             : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
             : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                      : -1;
    };
    if (name[i] == '%' && i + 2 < name.size() + 0 && hex(name[i + 1]) >= 0 &&
        hex(name[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2])));
      i += 2;
    } else {
      decoded.push_back(name[i]);
    }
  }
  return decoded.empty() ? "SCRIPT.KRS" : common::AsciiUpper(decoded);
}

json Capabilities() {
  return json{
      {"positionEncoding", "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
      {"completionProvider", {{"resolveProvider", false}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentSymbolProvider", true},
  };
}

bool IsValidId(const json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

void Server::Send(const json& message) {
  // Bytes that are not UTF-8 (a document may hold any) are replaced.
  send_(Frame(message.dump(-1, ' ', false, json::error_handler_t::replace)));
}

void Server::Reply(const json& id, json result) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::ReplyError(const json& id, int code, const std::string& message) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::Log(const std::string& message) {
  Send(json{{"jsonrpc", "2.0"},
            {"method", "window/logMessage"},
            {"params",
             {{"type", kMessageError}, {"message", std::string(kServerName) + ": " + message}}}});
}

void Server::Feed(std::string_view bytes) {
  reader_.Feed(bytes);
  std::string body;
  std::string problem;
  while (!finished_) {
    const FrameStatus status = reader_.Next(body, problem);
    if (status == FrameStatus::kNeedMore) return;
    if (status == FrameStatus::kBadHeader) {
      ReplyError(nullptr, kParseError, "broken message header: " + problem);
      continue;
    }
    HandleBody(body);
  }
}

void Server::HandleBody(std::string_view body) {
  // Copying and printing a value recurse once per level, and each item
  // costs tens of bytes parsed: a message too deep or too large is refused
  // before it is parsed.
  const JsonExtent extent = MeasureJson(body, {kMaxNesting, kMaxItems});
  if (extent.depth > kMaxNesting) {
    ReplyError(nullptr, kParseError,
               "the message nests deeper than " + std::to_string(kMaxNesting) + " levels");
    return;
  }
  if (extent.items > kMaxItems) {
    ReplyError(nullptr, kParseError,
               "the message holds more than " + std::to_string(kMaxItems) + " items");
    return;
  }
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    ReplyError(nullptr, kParseError, "the message body is not JSON");
    return;
  }
  Handle(message);
}

void Server::Handle(const json& message) {
  if (!message.is_object()) {
    ReplyError(nullptr, kInvalidRequest, "a message is a JSON object");
    return;
  }
  const bool has_id = message.contains("id");
  const json id = has_id && IsValidId(message["id"]) ? message["id"] : json(nullptr);
  const auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    ReplyError(id, kInvalidRequest, "\"jsonrpc\" must be \"2.0\"");
    return;
  }
  if (!message.contains("method")) {
    // A response to the server: it sends no requests, so there is nothing
    // to match. Anything else is no message at all.
    if (has_id && (message.contains("result") || message.contains("error"))) return;
    ReplyError(id, kInvalidRequest, "a request needs a \"method\"");
    return;
  }
  if (!message["method"].is_string()) {
    ReplyError(id, kInvalidRequest, "\"method\" must be a string");
    return;
  }
  if (has_id && !IsValidId(message["id"])) {
    ReplyError(nullptr, kInvalidRequest, "\"id\" must be a string or an integer");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  // Some clients (Emacs' jsonrpc) send "params": null for a method without
  // parameters; that is taken as none. The parameters are read in place.
  const json none = json::object();
  const json& params =
      message.contains("params") && !message["params"].is_null() ? message["params"] : none;
  if (!params.is_object() && !params.is_array()) {
    ReplyError(id, kInvalidRequest, "\"params\" must be an object or an array");
    return;
  }
  if (!has_id) {
    try {
      Notification(method, params);
    } catch (const BadParams& bad) {
      Log(method + ": " + bad.message);
    } catch (const std::exception& error) {
      Log(method + ": " + error.what());
    }
    return;
  }
  if (!initialized_ && method != "initialize") {
    ReplyError(id, kServerNotInitialized, "the server has not been initialized");
    return;
  }
  if (shut_down_) {
    ReplyError(id, kInvalidRequest, "the server is shut down");
    return;
  }
  try {
    Reply(id, Request(method, params));
  } catch (const UnknownMethod&) {
    ReplyError(id, kMethodNotFound, "no method " + method);
  } catch (const BadParams& bad) {
    ReplyError(id, kInvalidParams, method + ": " + bad.message);
  } catch (const json::exception& error) {
    ReplyError(id, kInvalidParams, method + ": " + error.what());
  } catch (const std::exception& error) {
    ReplyError(id, kInternalError, method + ": " + error.what());
  }
}

json Server::Request(const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) throw BadParams{"the server is initialized already"};
    if (!params.is_object()) throw BadParams{"the parameters are an object"};
    initialized_ = true;
    return json{{"capabilities", Capabilities()},
                {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
  }
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  static const std::set<std::string> kDocumentMethods = {
      "textDocument/completion", "textDocument/hover", "textDocument/definition",
      "textDocument/documentSymbol", "textDocument/references"};
  if (kDocumentMethods.count(method) != 0) {
    const std::string uri = UriOf(params);
    Document* document = documents_.Find(uri);
    const auto position = [&] { return PositionMember(params, "position"); };
    const auto open = [&]() -> const Document& {
      if (document == nullptr) throw BadParams{"the document " + uri + " is not open"};
      return *document;
    };
    if (method == "textDocument/completion") return Completion(open(), position());
    if (method == "textDocument/hover") return Hover(open(), position());
    if (method == "textDocument/definition") return Definition(open(), position());
    if (method == "textDocument/documentSymbol") return DocumentSymbols(open());
    if (method == "textDocument/references") {
      const Position at = position();
      bool declaration = true;
      if (params.contains("context")) {
        const json& value = Member(params["context"], "includeDeclaration");
        if (!value.is_boolean()) throw BadParams{"\"includeDeclaration\" is not a boolean"};
        declaration = value.get<bool>();
      }
      return References(open(), at, declaration);
    }
  }
  throw UnknownMethod{};
}

void Server::Notification(const std::string& method, const json& params) {
  if (method == "exit") {
    finished_ = true;
    return;
  }
  // Before "initialize" and after "shutdown", notifications are dropped.
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    const json& item = Member(params, "textDocument");
    std::int64_t version = 0;
    if (item.contains("version") && item["version"].is_number_integer())
      version = item["version"].get<std::int64_t>();
    Publish(documents_.Open(StringMember(item, "uri"), StringMember(item, "text"), version));
  } else if (method == "textDocument/didChange") {
    const std::string uri = UriOf(params);
    Document* document = documents_.Find(uri);
    if (document == nullptr) throw BadParams{"the document " + uri + " is not open"};
    const json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) throw BadParams{"\"contentChanges\" is not an array"};
    const json& item = params["textDocument"];
    if (item.contains("version") && item["version"].is_number_integer())
      document->version = item["version"].get<std::int64_t>();
    std::string problem;
    for (const json& change : changes) {
      try {
        TextChange edit;
        edit.text = StringMember(change, "text");
        if (change.contains("range")) {
          edit.has_range = true;
          edit.start = PositionMember(change["range"], "start");
          edit.end = PositionMember(change["range"], "end");
        }
        if (!ApplyChange(document->text, edit)) problem = "a change's range ends before it starts";
      } catch (const BadParams& bad) {
        problem = bad.message;
      }
    }
    Publish(*document);
    if (!problem.empty()) throw BadParams{problem + " (the change was not applied)"};
  } else if (method == "textDocument/didSave") {
    if (Document* document = documents_.Find(UriOf(params))) Publish(*document);
  } else if (method == "textDocument/didClose") {
    const std::string uri = UriOf(params);
    documents_.Close(uri);
    // The client keeps what it was sent last: clear it.
    Send(json{{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
  }
  // "initialized", "$/cancelRequest" (every request is answered before the
  // next is read), "$/setTrace" and the rest need nothing.
}

namespace {

// Appends a text as a JSON string; bytes that are not UTF-8 are replaced.
void AppendQuoted(std::string& out, const std::string& text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte >= 0x20 && byte < 0x80 && ch != '"' && ch != '\\';
  });
  if (!plain) {
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

void AppendNumber(std::string& out, std::uint32_t n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// The JSON of a range, written directly: a script with thousands of
// messages would otherwise spend most of its time building JSON objects.
void AppendRange(std::string& out, const LineIndex& lines, ByteRange range) {
  const Position a = lines.PositionOf(range.start);
  const Position b = lines.PositionOf(range.end);
  out += R"({"start":{"line":)";
  AppendNumber(out, a.line);
  out += R"(,"character":)";
  AppendNumber(out, a.character);
  out += R"(},"end":{"line":)";
  AppendNumber(out, b.line);
  out += R"(,"character":)";
  AppendNumber(out, b.character);
  out += "}}";
}

}  // namespace

void Server::Publish(Document& document) {
  document.analysis =
      std::make_shared<const Analysis>(Analyze(document.text, FileNameOf(document.uri)));
  const LineIndex lines(document.text);
  std::string uri;
  AppendQuoted(uri, document.uri);
  std::string out =
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)" + uri +
      R"(,"version":)" + std::to_string(document.version) + R"(,"diagnostics":[)";
  bool first = true;
  for (const Finding& finding : document.analysis->findings) {
    out += first ? R"({"range":)" : R"(,{"range":)";
    first = false;
    AppendRange(out, lines, finding.range);
    out += R"(,"severity":)";
    AppendNumber(out, static_cast<std::uint32_t>(finding.severity));
    out += R"(,"source":"kora","message":)";
    AppendQuoted(out, finding.message);
    if (!finding.related.empty()) {
      out += R"(,"relatedInformation":[)";
      for (std::size_t i = 0; i < finding.related.size(); ++i) {
        out += i == 0 ? R"({"location":{"uri":)" : R"(,{"location":{"uri":)";
        out += uri;
        out += R"(,"range":)";
        AppendRange(out, lines, finding.related[i].range);
        out += R"(},"message":)";
        AppendQuoted(out, finding.related[i].message);
        out += "}";
      }
      out += "]";
    }
    out += "}";
  }
  out += "]}}";
  send_(Frame(out));
}

}  // namespace lsp

// SPDX-License-Identifier: MIT
#include "server.h"

#include <algorithm>
#include <charconv>
#include <memory>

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
  // Reaches the client as the end of an invalid-params error, or of a log line when a notification
  // caused it.
  std::string message;
};

// The reference points into `object`, so it must not outlive it. A member that is present but null
// counts as present; an array or a scalar in place of the object is reported like a missing
// member.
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

// Accepts 0 to 4294967295, the range of the result type. A number written with a fraction, such as
// 3.0, is refused, and a value too large for a signed 64-bit integer turns negative in the
// conversion and is refused too.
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

// Also throws BadParams when `params` is an array, since Member accepts only objects.
std::string UriOf(const json& params) {
  return StringMember(Member(params, "textDocument"), "uri");
}

// The name the compiler's messages print for a document: the last part of
// its URI, in upper case as the command line prints a script's name.
std::string FileNameOf(const std::string& uri) {
  // Without a slash, find_last_of gives npos, npos + 1 wraps to 0 and the whole URI is taken. A
  // URI that ends in a slash leaves an empty name, which falls back to the fixed name at the end.
  std::string name = uri.substr(uri.find_last_of('/') + 1);
  std::string decoded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto hex = [](char ch) {
      return ch >= '0' && ch <= '9'   ? ch - '0'
             : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
             : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                      : -1;
    };
    // Both hex digits must exist and be valid, or the percent sign is kept as it stands.
    // "my%20job.krs" has 12 bytes: at i = 2 the digits 2 and 0 give 2 * 16 + 0 = 32, a blank, and
    // i skips past them. "50%" stays as it is.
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

// What a document method is given: the document, the request's
// parameters and what the client said it shows.
struct Asked {
  // Both references are borrowed: an Asked lives only for the one call that answers the request.
  const Document& document;
  const json& params;
  bool markdown;
  // Read on demand, so that a method without a position in its parameters does not fail for
  // lacking one.
  Position position() const { return PositionMember(params, "position"); }
};

// A request about one document: its method, the capability that
// announces it (none when another method's announces it too) and its
// value, and the answer.
struct DocumentMethod {
  const char* method;
  // Null together with `announce`; Capabilities tests only this field before it calls `announce`,
  // so an entry that sets a capability must set both.
  const char* capability;
  json (*announce)();
  json (*answer)(const Asked& asked);
};

json True() { return true; }

// Turns the protocol's line and column pairs into byte offsets through the document's current line
// index, so the index must match the text when a request is answered.
ByteRange RangeMember(const Asked& asked) {
  const json& range = Member(asked.params, "range");
  const LineIndex& lines = asked.document.lines;
  return ByteRange{lines.OffsetOf(PositionMember(range, "start")),
                   lines.OffsetOf(PositionMember(range, "end"))};
}

// One table drives the method names, the announced capabilities and the dispatch in Request, so a
// new entry here is announced and answered without other changes in this code. The lambdas capture
// nothing, which lets them convert to plain function pointers.
const DocumentMethod kDocumentMethods[] = {
    {"textDocument/completion", "completionProvider",
     [] { return json{{"resolveProvider", false}}; },
     [](const Asked& a) { return Completion(a.document, a.position()); }},
    {"textDocument/hover", "hoverProvider", True,
     [](const Asked& a) { return Hover(a.document, a.position(), a.markdown); }},
    {"textDocument/definition", "definitionProvider", True,
     [](const Asked& a) { return Definition(a.document, a.position()); }},
    {"textDocument/references", "referencesProvider", True,
     [](const Asked& a) {
       const Position at = a.position();
       // A request without a "context" gets the declaration as well. A context that is there must
       // hold the boolean, or the request fails.
       bool declaration = true;
       if (a.params.contains("context")) {
         const json& value = Member(a.params["context"], "includeDeclaration");
         if (!value.is_boolean()) throw BadParams{"\"includeDeclaration\" is not a boolean"};
         declaration = value.get<bool>();
       }
       return References(a.document, at, declaration);
     }},
    {"textDocument/documentSymbol", "documentSymbolProvider", True,
     [](const Asked& a) { return DocumentSymbols(a.document); }},
    {"textDocument/documentHighlight", "documentHighlightProvider", True,
     [](const Asked& a) { return DocumentHighlights(a.document, a.position()); }},
    {"textDocument/codeAction", "codeActionProvider",
     [] { return json{{"codeActionKinds", {"quickfix"}}}; },
     [](const Asked& a) { return CodeActions(a.document, RangeMember(a)); }},
    {"textDocument/prepareRename", nullptr, nullptr,
     [](const Asked& a) { return PrepareRename(a.document, a.position()); }},
    {"textDocument/rename", "renameProvider", [] { return json{{"prepareProvider", true}}; },
     [](const Asked& a) {
       return Rename(a.document, a.position(), StringMember(a.params, "newName"));
     }},
    {"textDocument/formatting", "documentFormattingProvider", True,
     [](const Asked& a) { return Formatting(a.document); }},
    {"textDocument/rangeFormatting", "documentRangeFormattingProvider", True,
     [](const Asked& a) { return RangeFormatting(a.document, RangeMember(a)); }},
    {"textDocument/foldingRange", "foldingRangeProvider", True,
     [](const Asked& a) { return FoldingRanges(a.document); }},
    {"textDocument/semanticTokens/full", "semanticTokensProvider",
     [] { return json{{"legend", SemanticTokensLegend()}, {"full", true}}; },
     [](const Asked& a) { return SemanticTokens(a.document); }},
};

json Capabilities() {
  json capabilities{
      {"positionEncoding", "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
  };
  for (const DocumentMethod& method : kDocumentMethods) {
    // Assigning by key means that two entries with the same capability would leave only the later
    // one's value.
    if (method.capability != nullptr) capabilities[method.capability] = method.announce();
  }
  return capabilities;
}

// Whether the client lists markdown among the formats it shows a hover in.
bool ClientShowsMarkdown(const json& params) {
  // A pointer rather than a reference, because each step moves it one level deeper. A client that
  // leaves out any level, or sends something else than an object there, gets plain text.
  const json* at = &params;
  for (const char* name : {"capabilities", "textDocument", "hover", "contentFormat"}) {
    if (!at->is_object() || !at->contains(name)) return false;
    at = &(*at)[name];
  }
  if (!at->is_array()) return false;
  return std::any_of(at->begin(), at->end(), [](const json& f) { return f == "markdown"; });
}

}  // namespace

std::vector<std::string> DocumentMethodNames() {
  std::vector<std::string> names;
  for (const DocumentMethod& method : kDocumentMethods) names.emplace_back(method.method);
  return names;
}

namespace {

// Null, fractional and structured ids are refused; an error about such a message is sent with a
// null id.
bool IsValidId(const json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

void Server::Send(const json& message) {
  // Bytes that are not UTF-8 (a document may hold any) are replaced.
  send_(Frame(message.dump(-1, ' ', false, json::error_handler_t::replace)));
}

// `result` is taken by value and moved, so a large answer is not copied into the message.
void Server::Reply(const json& id, json result) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// `id` is null when the message could not be read far enough to know its id, or when its id is not
// valid.
void Server::ReplyError(const json& id, int code, const std::string& message) {
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::Log(const std::string& message) {
  Send(json{{"jsonrpc", "2.0"},
            {"method", "window/logMessage"},
            {"params",
             {{"type", kMessageError}, {"message", std::string(kServerName) + ": " + message}}}});
}

// One call may complete no message, one or several; the reader keeps a partial one for the next
// call. The loop tests finished_ before each message, so whatever follows "exit" in the same bytes
// is not handled.
void Server::Feed(std::string_view bytes) {
  reader_.Feed(bytes);
  std::string body;
  std::string problem;
  while (!finished_) {
    const FrameStatus status = reader_.Next(body, problem);
    if (status == FrameStatus::kNeedMore) return;
    if (status == FrameStatus::kBadHeader) {
      // No id can be known for a message whose header is broken. The loop then goes on with what
      // the reader finds next instead of ending the session.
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
  // With exceptions turned off, a syntax error comes back as a discarded value, which is tested
  // next.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    ReplyError(nullptr, kParseError, "the message body is not JSON");
    return;
  }
  Handle(message);
}

// The checks run from the outside in: the envelope first, then the parameters, then the server's
// state. A request that fails one gets an error with its id where that is usable; a notification
// that passes the envelope checks gets no reply, only a log line when it fails.
void Server::Handle(const json& message) {
  if (!message.is_object()) {
    ReplyError(nullptr, kInvalidRequest, "a message is a JSON object");
    return;
  }
  const bool has_id = message.contains("id");
  // An unusable id is replaced by null here already, so that the errors before the id's own check
  // can be sent too.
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
  // Both branches are const lvalues of the same type, so the reference binds without a copy, and
  // `none` has to be a named variable that lives as long as `params`.
  const json& params =
      message.contains("params") && !message["params"].is_null() ? message["params"] : none;
  if (!params.is_object() && !params.is_array()) {
    ReplyError(id, kInvalidRequest, "\"params\" must be an object or an array");
    return;
  }
  if (!has_id) {
    // A notification has no id to answer to, so its failures are logged to the client. BadParams
    // does not derive from std::exception and needs its own handler.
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
  // Comes after the initialization check and before any dispatch, so a second "shutdown" or a new
  // "initialize" is refused here as well.
  if (shut_down_) {
    ReplyError(id, kInvalidRequest, "the server is shut down");
    return;
  }
  // UnknownMethod, Refusal and BadParams are plain structs that the std::exception handler would
  // not catch. json::exception derives from std::exception, so it must be caught first, or a wrong
  // type in the parameters would be reported as an internal error.
  try {
    Reply(id, Request(method, params));
  } catch (const UnknownMethod&) {
    ReplyError(id, kMethodNotFound, "no method " + method);
  } catch (const Refusal& refusal) {
    ReplyError(id, kRequestFailed, refusal.message);
  } catch (const BadParams& bad) {
    ReplyError(id, kInvalidParams, method + ": " + bad.message);
  } catch (const json::exception& error) {
    ReplyError(id, kInvalidParams, method + ": " + error.what());
  } catch (const std::exception& error) {
    ReplyError(id, kInternalError, method + ": " + error.what());
  }
}

// Handles the two lifecycle methods itself and looks up the rest in the table. Errors leave as
// exceptions, which Handle turns into error replies.
json Server::Request(const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) throw BadParams{"the server is initialized already"};
    // Tested before the flag is set, so a client whose first "initialize" is malformed can send
    // another.
    if (!params.is_object()) throw BadParams{"the parameters are an object"};
    initialized_ = true;
    hover_markdown_ = ClientShowsMarkdown(params);
    return json{{"capabilities", Capabilities()},
                {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}};
  }
  if (method == "shutdown") {
    // Only sets the flag: the process goes on until "exit", and ExitCode reads this flag to tell
    // an orderly end from an abrupt one.
    shut_down_ = true;
    return nullptr;
  }
  for (const DocumentMethod& entry : kDocumentMethods) {
    if (method != entry.method) continue;
    const std::string uri = UriOf(params);
    // The pointer is used only within this call, during which the store is not changed by this
    // code.
    const Document* document = documents_.Find(uri);
    if (document == nullptr) throw BadParams{"the document " + uri + " is not open"};
    return entry.answer(Asked{*document, params, hover_markdown_});
  }
  throw UnknownMethod{};
}

void Server::Notification(const std::string& method, const json& params) {
  // Handled before the state check, so "exit" ends the loop in Feed even if the client never sent
  // "initialize" or has already sent "shutdown".
  if (method == "exit") {
    finished_ = true;
    return;
  }
  // Before "initialize" and after "shutdown", notifications are dropped.
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    const json& item = Member(params, "textDocument");
    // A missing or non-integer version counts as 0.
    std::int64_t version = 0;
    if (item.contains("version") && item["version"].is_number_integer())
      version = item["version"].get<std::int64_t>();
    const json& text = Member(item, "text");
    if (!text.is_string()) throw BadParams{"\"text\" is not a string"};
    // The text has been checked by now, and the URI is read before Open runs, so malformed
    // parameters leave no half-opened document in the store. The document starts empty and gets
    // its text only if that is within the limit.
    Document& document = documents_.Open(StringMember(item, "uri"), "", version);
    if (text.get_ref<const std::string&>().size() > kMaxDocumentBytes) {
      document.too_large = true;
    } else {
      document.text = text.get<std::string>();
    }
    // Built once the text is final and before Publish, which converts byte offsets to positions
    // with it. A document too large has an empty text here.
    document.lines = LineIndex(document.text);
    Publish(document);
  } else if (method == "textDocument/didChange") {
    const std::string uri = UriOf(params);
    Document* document = documents_.Find(uri);
    if (document == nullptr) throw BadParams{"the document " + uri + " is not open"};
    const json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) throw BadParams{"\"contentChanges\" is not an array"};
    const json& item = params["textDocument"];
    // Without a usable version the document keeps its old one, which Publish then sends along.
    if (item.contains("version") && item["version"].is_number_integer())
      document->version = item["version"].get<std::int64_t>();
    std::string problem;
    std::vector<TextChange> edits;
    edits.reserve(changes.size());
    for (const json& change : changes) {
      // Caught for each change, so that the function still reaches Publish; the last problem is
      // reported at the end.
      try {
        TextChange edit;
        edit.text = StringMember(change, "text");
        if (change.contains("range")) {
          edit.has_range = true;
          edit.start = PositionMember(change["range"], "start");
          edit.end = PositionMember(change["range"], "end");
        }
        edits.push_back(std::move(edit));
      } catch (const BadParams& bad) {
        problem = bad.message;
      }
    }
    // A document too large to keep takes only a whole new text.
    if (document->too_large) {
      const auto whole = std::find_if(edits.rbegin(), edits.rend(),
                                      [](const TextChange& edit) { return !edit.has_range; });
      // Keeps the last whole text and what follows it. base() points one past the element found,
      // hence the - 1: for [range, whole, range] it gives index 2, so only index 0 is erased.
      // Without a whole text all edits go, and the document stays marked as too large.
      edits.erase(edits.begin(), whole == edits.rend() ? edits.end() : whole.base() - 1);
    }
    // One ranged change (what an editor sends while the user types) moves
    // the kept line index instead of building it again.
    const bool one_range = edits.size() == 1 && edits[0].has_range;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool removed_breaks = false;
    if (one_range) {
      // The offsets and the count of line breaks must be taken before ApplyChanges, because the
      // range refers to the text as it was before the edit.
      start = document->lines.OffsetOf(edits[0].start);
      end = document->lines.OffsetOf(edits[0].end);
      removed_breaks = document->lines.BreaksIn(start, end);
    }
    const std::size_t size_before = document->text.size();
    ChangeOutcome outcome;
    if (!edits.empty()) {
      outcome = ApplyChanges(document->text, edits, &document->lines);
      if (!outcome.all_applied) problem = "a change's range ends before it starts";
      // Worked out anew after each applied batch, so a whole new text within the limit brings a
      // refused document back to normal.
      document->too_large = document->text.size() > kMaxDocumentBytes;
      // Swapping with a temporary gives the memory back; clear() would typically keep the buffer
      // allocated.
      if (document->too_large) std::string().swap(document->text);
    }
    // The moved index is trusted only if the size adds up: replacing bytes 10 to 14 of a 100-byte
    // text by "ab" must leave 100 - 4 + 2 = 98 bytes. If any condition fails, the index is built
    // again from the text, which is slower but does not depend on the old one.
    if (one_range && outcome.all_applied && outcome.passes == 1 && !document->too_large &&
        start <= end && document->text.size() == size_before - (end - start) + edits[0].text.size()) {
      document->lines.Follow(document->text, start, end, edits[0].text, removed_breaks);
    } else {
      document->lines = LineIndex(document->text);
    }
    // Runs before the problem is thrown, so the diagnostics and the stored analysis match the text
    // now held even when part of the notification was bad.
    Publish(*document);
    if (!problem.empty()) throw BadParams{problem + " (the change was not applied)"};
  } else if (method == "textDocument/didSave") {
    // A save for a document that is not open is ignored, while a change to one is reported as an
    // error.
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
  // Printable ASCII without quotes or backslashes needs no escaping and is copied as it is; only
  // other texts pay for a JSON value. The byte is compared as unsigned because char may be signed,
  // which would make bytes from 0x80 up negative.
  const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte >= 0x20 && byte < 0x80 && ch != '"' && ch != '\\';
  });
  if (!plain) {
    // dump writes the surrounding quotes itself, so this branch adds none.
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

void AppendNumber(std::string& out, std::uint32_t n) {
  // The largest value, 4294967295, has 10 digits, so to_chars cannot run out of room. It writes no
  // terminating zero, which is why the end pointer is used.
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

// Replaces the document's analysis and sends its findings as one notification. `text`, `lines`,
// `version` and `too_large` must all be up to date before the call, since the positions are
// computed from them.
void Server::Publish(Document& document) {
  if (document.too_large) {
    // The refusal is an ordinary finding at the very start, a position that exists even in the
    // empty text kept for such a document. The object is filled while still mutable and then
    // handed over.
    auto refused = std::make_shared<Analysis>();
    refused->findings.push_back(
        Finding{ByteRange{0, 0},
                Severity::kError,
                "The document is larger than " + std::to_string(kMaxDocumentBytes >> 20) +
                    " MiB: " + kServerName + " does not keep or read it.",
                {}});
    document.analysis = std::move(refused);
  } else {
    document.analysis =
        std::make_shared<const Analysis>(Analyze(document.text, FileNameOf(document.uri)));
  }
  const LineIndex& lines = document.lines;
  // Quoted once and reused, because the related locations below all lie in this same document.
  std::string uri;
  AppendQuoted(uri, document.uri);
  std::string out =
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)" + uri +
      R"(,"version":)" + std::to_string(document.version) + R"(,"diagnostics":[)";
  // Marks whether a comma is needed: the first finding is written without one, and an empty list
  // becomes [], which clears what the client showed before.
  bool first = true;
  for (const Finding& finding : document.analysis->findings) {
    out += first ? R"({"range":)" : R"(,{"range":)";
    first = false;
    AppendRange(out, lines, finding.range);
    out += R"(,"severity":)";
    AppendNumber(out, static_cast<std::uint32_t>(finding.severity));
    out += R"(,"source":"kora","message":)";
    AppendQuoted(out, finding.message);
    // The member is left out altogether when there is nothing related, rather than sent as an
    // empty array.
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
  // Goes straight to send_ and not through Send, so nothing escapes or repairs the text any more:
  // every string put into `out` from a document or a finding must have gone through AppendQuoted.
  send_(Frame(out));
}

}  // namespace lsp

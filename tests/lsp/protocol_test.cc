// SPDX-License-Identifier: MIT
// The protocol as a client sees it: life cycle, documents, every request,
// and the answer to every kind of bad input.
#include <gtest/gtest.h>

#include <set>

#include "kora/names.h"
#include "session.h"

namespace lsp::test {
namespace {

const std::string kUri = "file:///work/keys.krs";

int ErrorCode(const json& reply) {
  return reply.contains("error") ? reply["error"].value("code", 0) : 0;
}

TEST(Lifecycle, InitializeAnnouncesWhatTheServerDoes) {
  Session s;
  json reply = s.Call(1, "initialize", {{"capabilities", json::object()}});
  const json& caps = reply["result"]["capabilities"];
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);  // incremental
  EXPECT_EQ(caps["textDocumentSync"]["openClose"], true);
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  for (const char* provider :
       {"hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider"}) {
    EXPECT_EQ(caps[provider], true) << provider;
  }
  EXPECT_TRUE(caps.contains("completionProvider"));
  // Nothing announced that the server does not answer.
  for (const auto& [name, value] : caps.items()) {
    static const std::set<std::string> kAnswered = {
        "positionEncoding",   "textDocumentSync",     "completionProvider",
        "hoverProvider",      "definitionProvider",   "referencesProvider",
        "documentSymbolProvider", "documentHighlightProvider", "codeActionProvider",
        "renameProvider",     "foldingRangeProvider", "semanticTokensProvider",
        "documentFormattingProvider", "documentRangeFormattingProvider"};
    EXPECT_EQ(kAnswered.count(name), 1u) << name;
  }
  EXPECT_EQ(reply["result"]["serverInfo"]["name"], "kora-lsp");
}

TEST(Lifecycle, ExitCodeIsZeroOnlyAfterShutdown) {
  Session s;
  s.Initialize();
  EXPECT_EQ(s.Call(2, "shutdown")["result"], nullptr);
  // After shutdown every request is refused, and exit ends the server.
  EXPECT_EQ(ErrorCode(s.Call(3, "textDocument/hover", DocumentAt(kUri, 0, 0))), kInvalidRequest);
  EXPECT_FALSE(s.server().Finished());
  s.Notify("exit");
  EXPECT_TRUE(s.server().Finished());
  EXPECT_EQ(s.server().ExitCode(), 0);

  // Parameters given as null are none (Emacs sends them so).
  Session n;
  n.Initialize();
  n.Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}, {"params", nullptr}});
  EXPECT_TRUE(n.TakeOne().contains("result"));
  n.Send({{"jsonrpc", "2.0"}, {"method", "exit"}, {"params", nullptr}});
  EXPECT_EQ(n.server().ExitCode(), 0);

  Session t;
  t.Initialize();
  t.Notify("exit");
  EXPECT_TRUE(t.server().Finished());
  EXPECT_EQ(t.server().ExitCode(), 1);
}

TEST(Lifecycle, RequestsBeforeInitializeAreRefused) {
  Session s;
  EXPECT_EQ(ErrorCode(s.Call(7, "textDocument/completion", DocumentAt(kUri, 0, 0))),
            kServerNotInitialized);
  EXPECT_EQ(ErrorCode(s.Call(8, "shutdown")), kServerNotInitialized);
  // Notifications are dropped, the document is not opened.
  s.Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", "x"}}}});
  EXPECT_TRUE(s.Take().empty());
  s.Initialize();
  EXPECT_EQ(s.server().Documents().Count(), 0u);
  // A second initialize is an error, and the server goes on.
  EXPECT_EQ(ErrorCode(s.Call(9, "initialize", json::object())), kInvalidParams);
  EXPECT_TRUE(s.Call(10, "shutdown").contains("result"));
}

TEST(Lifecycle, CancelRequestIsIgnored) {
  Session s;
  s.Initialize();
  s.Notify("$/cancelRequest", {{"id", 5}});
  s.Notify("$/cancelRequest", {{"id", "no such request"}});
  s.Notify("$/cancelRequest");
  EXPECT_TRUE(s.Take().empty());
  EXPECT_TRUE(s.Call(2, "shutdown").contains("result"));
}

struct BadInput {
  const char* name;
  std::string bytes;  // framed already, or raw
  int code;
};

std::string Framed(const std::string& body) { return Frame(body); }

// An array of `count` numbers.
std::string ItemsArray(std::size_t count) {
  std::string items = "[0";
  for (std::size_t i = 1; i < count; ++i) items += ",0";
  return Framed(items + "]");
}

// A hover request whose "params" nest `depth` arrays, inside the message's
// own object.
std::string NestedParams(std::size_t depth) {
  return Framed(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":)" +
                std::string(depth, '[') + std::string(depth, ']') + "}");
}

const BadInput kBadInputs[] = {
    {"a body that is not JSON", Framed("{\"jsonrpc\": \"2.0\", "), kParseError},
    {"bytes that are not UTF-8", Framed("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}"),
     kParseError},
    {"a header without Content-Length", "Content-Type: x\r\n\r\n", kParseError},
    {"a Content-Length that is no number", "Content-Length: 1x\r\n\r\n", kParseError},
    // Nesting: 512 levels are read (and the params found to be no
    // object), 513 are refused unread, and so is a body of 16 MiB of "[".
    {"512 levels", NestedParams(511), kInvalidParams},
    {"513 levels", NestedParams(512), kParseError},
    {"150,000 levels", NestedParams(150000 - 1), kParseError},
    {"16 MiB of [", Framed(std::string(16u << 20, '[')), kParseError},
    // Items: as many as the limit are read (an array is no request), one
    // more is refused unread.
    {"the most items", ItemsArray(kMaxItems), kInvalidRequest},
    {"one item more", ItemsArray(kMaxItems + 1), kParseError},
    {"an array", Framed("[1,2]"), kInvalidRequest},
    {"a number", Framed("5"), kInvalidRequest},
    {"no jsonrpc member", Framed(R"({"id":1,"method":"shutdown"})"), kInvalidRequest},
    {"a wrong jsonrpc version", Framed(R"({"jsonrpc":"1.0","id":1,"method":"shutdown"})"),
     kInvalidRequest},
    {"a method that is not a string", Framed(R"({"jsonrpc":"2.0","id":1,"method":5})"),
     kInvalidRequest},
    {"no method", Framed(R"({"jsonrpc":"2.0","id":1})"), kInvalidRequest},
    {"an id that is an object", Framed(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"),
     kInvalidRequest},
    {"an id that is a fraction", Framed(R"({"jsonrpc":"2.0","id":1.5,"method":"shutdown"})"),
     kInvalidRequest},
    {"params that are a string",
     Framed(R"({"jsonrpc":"2.0","id":1,"method":"shutdown","params":"x"})"), kInvalidRequest},
    {"an unknown method",
     Framed(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/onTypeFormatting","params":{}})"),
     kMethodNotFound},
    {"an unknown $/ request",
     Framed(R"({"jsonrpc":"2.0","id":1,"method":"$/progress","params":{}})"), kMethodNotFound},
    {"completion without a document",
     Framed(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/completion","params":{}})"),
     kInvalidParams},
    {"a uri that is a number",
     Framed(
         R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":3},"position":{"line":0,"character":0}}})"),
     kInvalidParams},
    {"a negative line",
     Framed(
         R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///work/keys.krs"},"position":{"line":-1,"character":0}}})"),
     kInvalidParams},
    {"a column that is a string",
     Framed(
         R"({"jsonrpc":"2.0","id":1,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///work/keys.krs"},"position":{"line":0,"character":"0"}}})"),
     kInvalidParams},
    {"a document that is not open",
     Framed(
         R"({"jsonrpc":"2.0","id":1,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///other.krs"}}})"),
     kInvalidParams},
    {"includeDeclaration that is no boolean",
     Framed(
         R"({"jsonrpc":"2.0","id":1,"method":"textDocument/references","params":{"textDocument":{"uri":"file:///work/keys.krs"},"position":{"line":0,"character":0},"context":{"includeDeclaration":1}}})"),
     kInvalidParams},
};

TEST(BadInput, IsAnsweredAndTheServerGoesOn) {
  for (const BadInput& bad : kBadInputs) {
    Session s;
    s.Initialize();
    s.Open(kUri, "a : CursorUp;\n");
    s.FeedBytes(bad.bytes);
    const std::deque<json> replies = s.Take();
    ASSERT_EQ(replies.size(), 1u) << bad.name << ": " << json(replies).dump();
    EXPECT_EQ(ErrorCode(replies.front()), bad.code) << bad.name << ": " << replies.front().dump();
    EXPECT_TRUE(replies.front().contains("id")) << bad.name;  // null when it cannot be read
    // The server still serves.
    json reply = s.Call(99, "textDocument/hover", DocumentAt(kUri, 0, 5));
    EXPECT_TRUE(reply.contains("result")) << bad.name << ": " << reply.dump();
  }
}

// The body of a Content-Length over the limit is skipped as it comes: the
// requests inside it are not read, the one after it is.
TEST(BadInput, ABodyOverTheLimitIsNotRead) {
  Session s;
  s.Initialize();
  std::string inside;
  for (int id = 10; inside.size() < (1u << 20); ++id)
    inside += Framed(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"shutdown"})");
  s.FeedBytes("Content-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n");
  std::size_t fed = 0;
  while (fed + inside.size() <= kMaxBodyBytes + 1) {
    s.FeedBytes(inside);
    fed += inside.size();
  }
  s.FeedBytes(std::string(kMaxBodyBytes + 1 - fed, ' '));
  const json refused = s.TakeOne();
  EXPECT_EQ(ErrorCode(refused), kParseError) << refused.dump();
  EXPECT_EQ(s.Call(2, "shutdown")["result"], nullptr);
  EXPECT_EQ(s.server().ExitCode(), 0);
}

TEST(BadInput, TheIdOfARequestIsKeptInItsError) {
  Session s;
  s.Initialize();
  s.Send({{"jsonrpc", "2.0"}, {"id", "abc"}, {"method", "no/such"}});
  json reply = s.TakeOne();
  EXPECT_EQ(reply["id"], "abc");
  EXPECT_EQ(ErrorCode(reply), kMethodNotFound);
}

TEST(BadInput, NotificationsWithBadParamsAreLoggedNotAnswered) {
  Session s;
  s.Initialize();
  s.Notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}}}});  // no text
  json log = s.TakeOne();
  EXPECT_EQ(log["method"], "window/logMessage");
  EXPECT_FALSE(log.contains("id"));
  s.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///never-opened.krs"}}},
                                      {"contentChanges", json::array()}});
  EXPECT_EQ(s.TakeOne()["method"], "window/logMessage");
  s.Notify("no/such/notification");
  EXPECT_TRUE(s.Take().empty());
  // Responses from the client are taken silently.
  s.Send({{"jsonrpc", "2.0"}, {"id", 4}, {"result", nullptr}});
  EXPECT_TRUE(s.Take().empty());
}

TEST(Documents, EachChangeIsCompiledAndPublished) {
  Session s;
  s.Initialize();
  EXPECT_TRUE(s.Open(kUri, "a : CursorUp;\n").empty());
  // Full sync.
  s.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "a : Nothing;\n"}}}}});
  json published = s.TakeOne();
  EXPECT_EQ(published["params"]["version"], 2);
  ASSERT_EQ(published["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(published["params"]["diagnostics"][0]["message"], "Undefined symbol 'NOTHING'.");
  // Incremental: two changes in one notification, applied in order.
  s.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                                      {"contentChanges",
                                       {{{"range", Range(0, 4, 0, 11)}, {"text", "CursorDown"}},
                                        {{"range", Range(1, 0, 1, 0)}, {"text", "b : Undo;\n"}}}}});
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
  // didSave compiles again; didClose clears what the client shows.
  s.Notify("textDocument/didSave", {{"textDocument", {{"uri", kUri}}}});
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
  s.Notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
  EXPECT_EQ(s.server().Documents().Count(), 0u);
}

TEST(Documents, IncrementalEditsAtLineEndsAndAroundMultiByteCharacters) {
  Session s;
  s.Initialize();
  // "é" counts one UTF-16 unit, "𝄞" two; the comment holds both.
  const std::string text = "/* \xC3\xA9\xF0\x9D\x84\x9E */ a : CursorUp\n";
  s.Open(kUri, text);
  // Insert the missing ";" at the end of line 0: column 3 + 1 + 2 + 3 + 14.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", {{{"range", Range(0, 23, 0, 23)}, {"text", ";"}}}}});
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
  EXPECT_EQ(s.server().Documents().Count(), 1u);
  // A new line at the end of line 0 with a bad command; its diagnostic's
  // column counts in UTF-16 units.
  s.Notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 3}}},
       {"contentChanges", {{{"range", Range(0, 24, 0, 24)}, {"text", "\n\xF0\x9D\x84\x9E"}}}}});
  json diagnostics = s.Diagnostics(kUri);
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["message"], "Unexpected token '\xF0\x9D\x84\x9E'.");
  EXPECT_EQ(diagnostics[0]["range"], Range(1, 0, 1, 2));
  // Remove it again by its UTF-16 range.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 4}}},
            {"contentChanges", {{{"range", Range(0, 24, 1, 2)}, {"text", ""}}}}});
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
}

TEST(Documents, ManyAtOnceKeepTheirOwnText) {
  Session s;
  s.Initialize();
  constexpr int kCount = 60;
  const auto uri = [](int i) { return "file:///work/k" + std::to_string(i) + ".krs"; };
  for (int i = 0; i < kCount; ++i) {
    // Every third document has an error of its own.
    const std::string text = i % 3 == 0 ? "a : Bad" + std::to_string(i) + ";\n" : "a : CursorUp;\n";
    json diagnostics = s.Open(uri(i), text);
    ASSERT_EQ(diagnostics.size(), i % 3 == 0 ? 1u : 0u) << i;
  }
  EXPECT_EQ(s.server().Documents().Count(), static_cast<std::size_t>(kCount));
  // A change to one leaves the others as they are.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri(1)}, {"version", 2}}},
            {"contentChanges", {{{"range", Range(0, 4, 0, 12)}, {"text", "Oops"}}}}});
  EXPECT_EQ(s.Diagnostics(uri(1))[0]["message"], "Undefined symbol 'OOPS'.");
  for (int i = 0; i < kCount; ++i) {
    json symbols = s.Call(1000 + i, "textDocument/documentSymbol",
                          {{"textDocument", {{"uri", uri(i)}}}})["result"];
    ASSERT_EQ(symbols.size(), 1u) << i;
    const std::string expected = i == 1       ? "Oops"
                                 : i % 3 == 0 ? "Bad" + std::to_string(i)
                                              : "CursorUp";
    EXPECT_EQ(symbols[0]["detail"], expected) << i;
  }
}

// A document over 4 MiB is refused, said so, and not kept; a whole new
// text brings it back.
TEST(Documents, ALargerDocumentIsRefused) {
  Session s;
  s.Initialize();
  const std::string huge((std::size_t{4} << 20) + 1, ' ');
  json diagnostics = s.Open(kUri, huge);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("larger than 4 MiB"),
            std::string::npos);
  EXPECT_TRUE(s.server().Documents().Find(kUri)->text.empty());
  // A piece of it changed: still refused, nothing applied.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", {{{"range", Range(0, 0, 0, 1)}, {"text", "a : Undo;"}}}}});
  EXPECT_EQ(s.Diagnostics(kUri).size(), 1u);
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 3}}},
            {"contentChanges", {{{"text", "a : Undo;"}}}}});
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
  // A change that makes it too large drops it again.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 4}}},
            {"contentChanges", {{{"range", Range(0, 0, 0, 0)}, {"text", huge}}}}});
  EXPECT_EQ(s.Diagnostics(kUri).size(), 1u);
  EXPECT_TRUE(s.server().Documents().Find(kUri)->text.empty());
  EXPECT_TRUE(s.Call(9, "shutdown").contains("result"));
}

const std::string kScript =
    "MACRO mark SetMark(1); CursorUp END;\n"      // line 0
    "CTRL-k + b : mark;\n"                        // line 1
    "CTRL-k + c : BEGIN mark; CursorDown END;\n"  // line 2
    "ALT-x : InsertText(\"hi\");\n";              // line 3

TEST(Requests, Completion) {
  Session s;
  s.Initialize();
  s.Open(kUri, kScript + "a : curs\nb : \nCTRL-\n/* Cur */");
  const auto labels = [&](int line, int character) {
    std::set<std::string> out;
    const json reply = s.Call(5, "textDocument/completion", DocumentAt(kUri, line, character));
    for (const json& item : reply["result"]["items"]) {
      out.insert(item["label"].get<std::string>());
    }
    return out;
  };
  // After a lower-case prefix in a command's place: the commands that begin
  // with it, in any case, and nothing else.
  std::set<std::string> commands = labels(4, 8);
  EXPECT_EQ(commands.count("CursorUp"), 1u);
  EXPECT_EQ(commands.count("CursorSwitchedRight"), 1u);
  EXPECT_EQ(commands.count("PageUp"), 0u);
  EXPECT_EQ(commands.size(), 18u);
  // With no prefix: every command, the script's macro and the block keywords.
  std::set<std::string> all = labels(5, 4);
  EXPECT_EQ(all.size(), kora::kCommandCount + 1 + 2);
  EXPECT_EQ(all.count("mark"), 1u);
  EXPECT_EQ(all.count("BEGIN"), 1u);
  // Where a key stands: key names and modifiers, no commands.
  std::set<std::string> keys = labels(6, 5);
  EXPECT_EQ(keys.count("pgup"), 1u);
  EXPECT_EQ(keys.count("F12"), 1u);
  EXPECT_EQ(keys.count("SHIFT"), 1u);
  EXPECT_EQ(keys.count("CursorUp"), 0u);
  // At an item's start: keys and the MACRO keyword.
  std::set<std::string> item = labels(1, 0);
  EXPECT_EQ(item.count("MACRO"), 1u);
  EXPECT_EQ(item.count("CTRL"), 1u);
  // A parameter, a new macro's name, a string, a comment: nothing to offer.
  EXPECT_TRUE(labels(0, 20).empty());
  EXPECT_TRUE(labels(0, 6).empty());
  EXPECT_TRUE(labels(3, 21).empty());
  EXPECT_TRUE(labels(7, 5).empty());
  // The item tells what a command takes.
  const json reply = s.Call(6, "textDocument/completion", DocumentAt(kUri, 4, 8));
  for (const json& entry : reply["result"]["items"]) {
    if (entry["label"] == "CursorUp") {
      EXPECT_EQ(entry["detail"], "editor command, no parameter");
    }
  }
}

// The first line and an empty document are places like any other.
TEST(Requests, CompletionAtTheStart) {
  Session s;
  s.Initialize();
  const auto labels = [&](const std::string& uri, int line, int character) {
    std::set<std::string> out;
    const json reply = s.Call(5, "textDocument/completion", DocumentAt(uri, line, character));
    for (const json& item : reply["result"]["items"]) out.insert(item["label"].get<std::string>());
    return out;
  };
  s.Open("file:///work/empty.krs", "");
  const std::set<std::string> empty = labels("file:///work/empty.krs", 0, 0);
  EXPECT_EQ(empty.count("SCRIPT"), 1u);
  EXPECT_EQ(empty.count("MACRO"), 1u);
  EXPECT_EQ(empty.count("CTRL"), 1u);
  s.Open("file:///work/first.krs", "a : curs");
  const std::set<std::string> first = labels("file:///work/first.krs", 0, 8);
  EXPECT_EQ(first.count("CursorUp"), 1u);
  EXPECT_EQ(first.count("PageUp"), 0u);
  EXPECT_EQ(first.size(), 18u);
}

// Hover on the letter of a "^" step after a prefix: the step's three keys.
TEST(Requests, HoverOnALetterFormAfterAPrefix) {
  Session s;
  s.Initialize();
  s.Open(kUri, "CTRL-k + ^ a : CursorUp;\n");
  for (int character : {9, 11}) {
    const json result = s.Call(2, "textDocument/hover", DocumentAt(kUri, 0, character))["result"];
    EXPECT_EQ(result["contents"]["value"],
              "key CTRL-k + ^ a: key codes 1, 65, 97\n\nBound to CursorUp.")
        << character;
    EXPECT_EQ(result["range"], Range(0, 9, 0, 12)) << character;
  }
}

TEST(Requests, HoverDefinitionReferencesSymbols) {
  Session s;
  s.Initialize();
  s.Open(kUri, kScript);
  // A command: what it takes.
  std::string text =
      s.Call(2, "textDocument/hover", DocumentAt(kUri, 3, 9))["result"]["contents"]["value"];
  EXPECT_NE(text.find("InsertText"), std::string::npos) << text;
  EXPECT_NE(text.find("string"), std::string::npos) << text;
  // A key sequence: its code, and for a prefix its sub-table.
  text = s.Call(3, "textDocument/hover", DocumentAt(kUri, 1, 2))["result"]["contents"]["value"];
  EXPECT_NE(text.find("key code 11"), std::string::npos) << text;
  EXPECT_NE(text.find("2 entries"), std::string::npos) << text;
  text = s.Call(4, "textDocument/hover", DocumentAt(kUri, 3, 1))["result"]["contents"]["value"];
  EXPECT_NE(text.find("key code 14600"), std::string::npos) << text;  // ALT-x: 'X' + 14512
  // A macro use: its definition.
  text = s.Call(5, "textDocument/hover", DocumentAt(kUri, 1, 14))["result"]["contents"]["value"];
  EXPECT_NE(text.find("MACRO mark SetMark(1); CursorUp END;"), std::string::npos) << text;
  EXPECT_EQ(s.Call(6, "textDocument/hover", DocumentAt(kUri, 1, 11))["result"], nullptr);  // ":"

  json definition = s.Call(7, "textDocument/definition", DocumentAt(kUri, 2, 20))["result"];
  EXPECT_EQ(definition["uri"], kUri);
  EXPECT_EQ(definition["range"], Range(0, 6, 0, 10));
  EXPECT_EQ(s.Call(8, "textDocument/definition", DocumentAt(kUri, 1, 1))["result"], nullptr);

  json references = s.Call(9, "textDocument/references",
                           {{"textDocument", {{"uri", kUri}}},
                            {"position", At(0, 7)},
                            {"context", {{"includeDeclaration", true}}}})["result"];
  ASSERT_EQ(references.size(), 3u) << references.dump();
  EXPECT_EQ(references[0]["range"], Range(0, 6, 0, 10));
  EXPECT_EQ(references[1]["range"], Range(1, 13, 1, 17));
  EXPECT_EQ(references[2]["range"], Range(2, 19, 2, 23));
  references = s.Call(10, "textDocument/references",
                      {{"textDocument", {{"uri", kUri}}},
                       {"position", At(1, 14)},
                       {"context", {{"includeDeclaration", false}}}})["result"];
  EXPECT_EQ(references.size(), 2u);

  json symbols =
      s.Call(11, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  ASSERT_EQ(symbols.size(), 4u) << symbols.dump();
  EXPECT_EQ(symbols[0]["name"], "mark");
  EXPECT_EQ(symbols[0]["kind"], 12);
  EXPECT_EQ(symbols[1]["name"], "CTRL-k + b");
  EXPECT_EQ(symbols[1]["detail"], "mark");
  EXPECT_EQ(symbols[2]["range"], Range(2, 0, 2, 40));
  EXPECT_EQ(symbols[3]["selectionRange"], Range(3, 0, 3, 5));
}

}  // namespace
}  // namespace lsp::test

namespace lsp::test {
namespace {

json InitializeWithHoverFormats(Session& s, json formats) {
  return s.Call(1, "initialize",
                {{"capabilities", {{"textDocument", {{"hover", {{"contentFormat", formats}}}}}}}});
}

// Markdown only for a client that lists it; the text is the same words.
TEST(Hover, FollowsTheClientsContentFormat) {
  const struct {
    json formats;
    const char* kind;
    const char* command;
  } cases[] = {
      {json::array({"markdown", "plaintext"}), "markdown", "**CursorUp**: editor command"},
      {json::array({"plaintext"}), "plaintext", "CursorUp: editor command"},
      {json::array(), "plaintext", "CursorUp: editor command"},
  };
  for (const auto& test : cases) {
    Session s;
    InitializeWithHoverFormats(s, test.formats);
    s.Notify("initialized");
    s.Open(kUri, "MACRO m CursorUp END;\na : m;\nb : CursorUp;");
    const json command = s.Call(2, "textDocument/hover", DocumentAt(kUri, 2, 5))["result"];
    EXPECT_EQ(command["contents"]["kind"], test.kind);
    EXPECT_EQ(command["contents"]["value"].get<std::string>().rfind(test.command, 0), 0u)
        << command.dump();
    const std::string macro =
        s.Call(3, "textDocument/hover", DocumentAt(kUri, 1, 4))["result"]["contents"]["value"];
    EXPECT_EQ(macro.find("```") != std::string::npos, std::string(test.kind) == "markdown")
        << macro;
  }
}

// A key sequence says what it is bound to; a refused binding is not shown
// as bound, nor in its prefix's sub-table.
TEST(Hover, AKeySequenceSaysWhatItIsBoundTo) {
  Session s;
  s.Initialize();
  s.Open(kUri,
         "a : CursorUp;\n"          // 0
         "a : CursorDown;\n"        // 1: refused, a is bound already
         "CTRL-k + b : Undo;\n"     // 2
         "CTRL-k + b : Redo;\n"     // 3: refused
         "CTRL-k + c : BEGIN Undo; Redo END;\n");  // 4
  const auto hover = [&](int line, int character) {
    return s.Call(2, "textDocument/hover", DocumentAt(kUri, line, character))["result"]["contents"]
                                                                                  ["value"]
        .get<std::string>();
  };
  EXPECT_NE(hover(0, 0).find("Bound to CursorUp."), std::string::npos) << hover(0, 0);
  const std::string refused = hover(1, 0);
  EXPECT_EQ(refused.find("Bound to"), std::string::npos) << refused;
  EXPECT_NE(refused.find("refused"), std::string::npos) << refused;
  const std::string prefix = hover(2, 2);
  EXPECT_NE(prefix.find("2 entries"), std::string::npos) << prefix;
  EXPECT_EQ(prefix.find("Redo;"), std::string::npos) << prefix;  // line 3's binding
  EXPECT_NE(prefix.find("c: BEGIN Undo; Redo END"), std::string::npos) << prefix;
  EXPECT_NE(hover(4, 9).find("Bound to BEGIN Undo; Redo END."), std::string::npos);
}

}  // namespace
}  // namespace lsp::test

namespace lsp::test {
namespace {

// Every document method the server lists is answered (an announced one
// included), none with "no method".
TEST(Lifecycle, EveryListedMethodIsAnswered) {
  Session s;
  s.Initialize();
  s.Open(kUri, "MACRO m Undo END;\na : m;");
  int id = 10;
  for (const std::string& method : DocumentMethodNames()) {
    const json reply = s.Call(id++, method,
                              {{"textDocument", {{"uri", kUri}}},
                               {"position", At(1, 4)},
                               {"range", Range(0, 0, 1, 0)},
                               {"context",
                                {{"diagnostics", json::array()}, {"includeDeclaration", true}}},
                               {"newName", "n"}});
    EXPECT_TRUE(reply.contains("result")) << method << ": " << reply.dump();
  }
  EXPECT_EQ(DocumentMethodNames().size(), 13u);
}

}  // namespace
}  // namespace lsp::test

// SPDX-License-Identifier: MIT
// Scripts in the middle of an edit: every query after a syntax error the
// compiler repaired answers as the compiler read the script.
#include <gtest/gtest.h>

#include "session.h"

namespace lsp::test {
namespace {

const std::string kUri = "file:///work/broken.krs";

struct BrokenScript {
  const char* what;
  const char* script;
  json definition;  // the range of Twice's definition
  int line;         // a line after the error: "d : Twice;" (or "e : Twice")
  int error_line;   // where the compiler reports the error
};

const BrokenScript kBroken[] = {
    {"missing ';'", "MACRO Twice CursorUp; CursorUp END;\nc : CursorUp\nd : Twice;",
     Range(0, 6, 0, 11), 2, 2},
    {"missing END",
     "MACRO Twice CursorUp; CursorUp\nMACRO Three CursorUp END;\nd : Undo;\ne : Twice;",
     Range(0, 6, 0, 11), 3, 1},
    {"stray ')'", "MACRO Twice CursorUp; CursorUp END;\nc : CursorUp);\nd : Twice;",
     Range(0, 6, 0, 11), 2, 1},
    {"unclosed string", "MACRO Twice CursorUp; CursorUp END;\nc : InsertText(\"abc\n);\nd : Twice;",
     Range(0, 6, 0, 11), 3, 1},
    {"a keyword as a name", "MACRO Twice CursorUp; CursorUp END;\nMACRO BEGIN Undo END;\nd : Twice;",
     Range(0, 6, 0, 11), 2, 1},
    {"an error on the first line", "a : Undo); MACRO Twice CursorUp; CursorUp END;\nd : Twice;",
     Range(0, 17, 0, 22), 1, 0},
    {"an error on the last line", "MACRO Twice CursorUp; CursorUp END;\nc : Undo;\ne : Twice",
     Range(0, 6, 0, 11), 2, 2},
};

TEST(BrokenScripts, QueriesAfterARepairedErrorFollowTheCompiler) {
  for (const BrokenScript& test : kBroken) {
    SCOPED_TRACE(test.what);
    Session s;
    s.Initialize();
    const json diagnostics = s.Open(kUri, test.script);
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], test.error_line) << diagnostics.dump();
    // The use of Twice after the error: its definition, hover, references.
    const json use = DocumentAt(kUri, test.line, 5);
    const json definition = s.Call(2, "textDocument/definition", use)["result"];
    ASSERT_TRUE(definition.is_object()) << definition.dump();
    EXPECT_EQ(definition["range"], test.definition);
    const json hover = s.Call(3, "textDocument/hover", use)["result"];
    ASSERT_TRUE(hover.is_object());
    EXPECT_EQ(hover["contents"]["value"].get<std::string>().rfind("macro Twice", 0), 0u)
        << hover.dump();
    const json references =
        s.Call(4, "textDocument/references",
               {{"textDocument", {{"uri", kUri}}},
                {"position", definition["range"]["start"]},
                {"context", {{"includeDeclaration", false}}}})["result"];
    bool found = false;
    for (const json& reference : references)
      found = found || reference["range"]["start"] == At(test.line, 4);
    EXPECT_TRUE(found) << references.dump();
    // The key of that line: bound to Twice.
    const std::string key =
        s.Call(5, "textDocument/hover", DocumentAt(kUri, test.line, 0))["result"]["contents"]
                                                                          ["value"];
    EXPECT_NE(key.find("Bound to Twice."), std::string::npos) << key;
    // The outline: the line's assignment with its command, nothing made of
    // the pieces around the error.
    const json symbols =
        s.Call(6, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
    bool listed = false;
    for (const json& symbol : symbols) {
      const std::string name = symbol["name"];
      EXPECT_NE(name[0], ':') << symbols.dump();
      listed = listed || (symbol["selectionRange"]["start"] == At(test.line, 0) &&
                          symbol["detail"] == "Twice");
    }
    EXPECT_TRUE(listed) << symbols.dump();
    // Completion in the name offers the macro.
    const json items =
        s.Call(7, "textDocument/completion", DocumentAt(kUri, test.line, 6))["result"]["items"];
    bool offered = false;
    for (const json& item : items) offered = offered || item["label"] == "Twice";
    EXPECT_TRUE(offered) << items.dump();
    // The new places of the macro: highlights, rename, its semantic token.
    const json highlights = s.Call(8, "textDocument/documentHighlight", use)["result"];
    bool highlighted = false;
    for (const json& h : highlights) highlighted = highlighted || h["range"] == definition["range"];
    EXPECT_TRUE(highlighted) << highlights.dump();
    EXPECT_EQ(s.Call(9, "textDocument/prepareRename", use)["result"]["range"]["start"],
              At(test.line, 4));
    const json renamed = s.Call(10, "textDocument/rename",
                                {{"textDocument", {{"uri", kUri}}},
                                 {"position", At(test.line, 5)},
                                 {"newName", "Double"}})["result"]["changes"][kUri];
    bool renames_use = false;
    for (const json& edit : renamed)
      renames_use = renames_use || edit["range"]["start"] == At(test.line, 4);
    EXPECT_TRUE(renames_use) << renamed.dump();
    const json tokens = s.Call(11, "textDocument/semanticTokens/full",
                               {{"textDocument", {{"uri", kUri}}}})["result"]["data"];
    std::uint32_t line = 0;
    std::uint32_t character = 0;
    int type_at_use = -1;
    for (std::size_t i = 0; i + 4 < tokens.size(); i += 5) {
      const std::uint32_t delta = tokens[i];
      character = delta == 0 ? character + tokens[i + 1].get<std::uint32_t>()
                             : tokens[i + 1].get<std::uint32_t>();
      line += delta;
      if (line == static_cast<std::uint32_t>(test.line) && character == 4) type_at_use = tokens[i + 3];
    }
    EXPECT_EQ(type_at_use, 3) << "the use is a macro's";  // "macro" in the legend
    EXPECT_TRUE(
        s.Call(12, "textDocument/foldingRange", {{"textDocument", {{"uri", kUri}}}})["result"]
            .is_array());
  }
}

// An unclosed comment runs to the end of the text: what follows it is no
// script, and the queries say so.
TEST(BrokenScripts, AnUnclosedCommentHidesTheRest) {
  Session s;
  s.Initialize();
  const json diagnostics =
      s.Open(kUri, "MACRO Twice CursorUp; CursorUp END;\nc : Twice; /* open\nd : Twice;");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["message"], "Unexpected end of file.");
  EXPECT_EQ(s.Call(2, "textDocument/definition", DocumentAt(kUri, 2, 5))["result"], nullptr);
  EXPECT_EQ(s.Call(3, "textDocument/hover", DocumentAt(kUri, 2, 0))["result"], nullptr);
  EXPECT_TRUE(
      s.Call(4, "textDocument/completion", DocumentAt(kUri, 2, 6))["result"]["items"].empty());
  // Before it, everything stands.
  EXPECT_EQ(s.Call(5, "textDocument/definition", DocumentAt(kUri, 1, 5))["result"]["range"],
            Range(0, 6, 0, 11));
  const json symbols =
      s.Call(6, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  EXPECT_EQ(symbols.size(), 2u) << symbols.dump();
}

}  // namespace
}  // namespace lsp::test

namespace lsp::test {
namespace {

// With carriage returns (which the compiler drops) every span of the
// outline still lands on the document's own positions.
TEST(BrokenScripts, CarriageReturnsKeepThePositions) {
  Session s;
  s.Initialize();
  const json diagnostics =
      s.Open(kUri, "MACRO Twice CursorUp; CursorUp END;\r\nc : CursorUp\r\nd : Twice;\r\n");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["range"]["start"], At(2, 0));
  EXPECT_EQ(s.Call(2, "textDocument/definition", DocumentAt(kUri, 2, 5))["result"]["range"],
            Range(0, 6, 0, 11));
  const json symbols =
      s.Call(3, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  ASSERT_EQ(symbols.size(), 3u) << symbols.dump();
  EXPECT_EQ(symbols[1]["detail"], "CursorUp");
  EXPECT_EQ(symbols[2]["range"], Range(2, 0, 2, 10));
  const json fix = s.Call(4, "textDocument/codeAction",
                          {{"textDocument", {{"uri", kUri}}},
                           {"range", Range(2, 0, 2, 0)},
                           {"context", {{"diagnostics", diagnostics}}}})["result"];
  ASSERT_FALSE(fix.empty());
  EXPECT_EQ(fix[0]["edit"]["changes"][kUri][0]["range"], Range(1, 12, 1, 12));
}

}  // namespace
}  // namespace lsp::test

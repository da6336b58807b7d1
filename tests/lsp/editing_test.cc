// SPDX-License-Identifier: MIT
// The requests that change a script or read it whole: quick fixes,
// rename, folding, semantic tokens and highlights.
#include <gtest/gtest.h>

#include <algorithm>

#include "documents.h"
#include "session.h"

namespace lsp::test {
namespace {

// Drives a language server session over one open script and checks what it answers. Each test
// starts a Session, initializes it and opens kUri before it sends requests about that document.
// Replies that carry edits go through Applied, so the tests compare whole scripts and not single
// edits. Where the edited script must also compile, it is sent back with didChange as version 2
// and the new diagnostics are read. Lines and characters in positions count from zero.
const std::string kUri = "file:///work/edit.krs";

json WholeRange() { return Range(0, 0, 1000, 0); }

// Applies a workspace edit's changes of the document (in reverse order, so
// the positions stay valid).
std::string Applied(const std::string& text, const json& edit) {
  std::vector<TextChange> changes;
  for (const json& e : edit["changes"][kUri]) {
    changes.push_back(TextChange{true,
                                 {e["range"]["start"]["line"], e["range"]["start"]["character"]},
                                 {e["range"]["end"]["line"], e["range"]["end"]["character"]},
                                 e["newText"]});
  }
  std::reverse(changes.begin(), changes.end());
  std::string out = text;
  ApplyChanges(out, changes);
  return out;
}

// Keeps repeated messages, because the quick fix test counts how often a message occurs.
std::vector<std::string> Messages(const json& diagnostics) {
  std::vector<std::string> out;
  for (const json& d : diagnostics) out.push_back(d["message"]);
  return out;
}

struct FixCase {
  const char* script;
  const char* title;    // the fix offered first
  const char* fixed;    // the script with it applied
};

// Each fix, applied, gives a script the compiler reads without that error
// (and, for a repair, reads as it read the broken one).
TEST(CodeActions, QuickFixesRemoveTheirError) {
  const FixCase cases[] = {
      {"MACRO Twice CursorUp; CursorUp END;\nc : CursorUp\nd : Twice;", "Insert ';'",
       "MACRO Twice CursorUp; CursorUp END;\nc : CursorUp;\nd : Twice;"},
      {"a : Undo);\nb : Redo;", "Delete ')'", "a : Undo;\nb : Redo;"},
      {"MACRO m Undo END\nb : m;", "Insert ';'", "MACRO m Undo END;\nb : m;"},
      {"a : CursorUpp;", "Change to 'CursorUp'", "a : CursorUp;"},
      {"MACRO Twice Undo END;\na : twise;", "Change to 'Twice'", "MACRO Twice Undo END;\na : Twice;"},
  };
  for (const FixCase& test : cases) {
    SCOPED_TRACE(test.script);
    // A new session for each case, so that the document is opened afresh and version 2 below is
    // its first change.
    Session s;
    s.Initialize();
    const json before = s.Open(kUri, test.script);
    // Without a published diagnostic there is nothing to fix. This and the other ASSERT checks
    // leave the whole test, so later cases do not run after one fails.
    ASSERT_FALSE(before.empty());
    const json actions = s.Call(2, "textDocument/codeAction",
                                {{"textDocument", {{"uri", kUri}}},
                                 {"range", WholeRange()},
                                 {"context", {{"diagnostics", before}}}})["result"];
    ASSERT_FALSE(actions.empty()) << actions.dump();
    const json& first = actions[0];
    EXPECT_EQ(first["title"], test.title) << actions.dump();
    EXPECT_EQ(first["kind"], "quickfix");
    ASSERT_EQ(first["diagnostics"].size(), 1u);
    // The JSON values are compared whole, so the fix must repeat the diagnostic exactly as
    // published, its range included and not just its message.
    EXPECT_TRUE(std::find(before.begin(), before.end(), first["diagnostics"][0]) != before.end())
        << "the fix names a published diagnostic: " << first["diagnostics"].dump();
    const std::string fixed = Applied(test.script, first["edit"]);
    EXPECT_EQ(fixed, test.fixed);
    // Compiled again: that error is gone.
    s.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                        {"contentChanges", {{{"text", fixed}}}}});
    // Two errors may share one message, so the test does not ask for the message to vanish. It
    // must occur exactly once less than before: from 1 to 0, or from 2 to 1.
    const std::vector<std::string> had = Messages(before);
    const std::vector<std::string> after = Messages(s.Diagnostics(kUri));
    const std::string fixed_message = first["diagnostics"][0]["message"];
    EXPECT_EQ(std::count(after.begin(), after.end(), fixed_message) + 1,
              std::count(had.begin(), had.end(), fixed_message))
        << json(after).dump();
  }
}

// The context sent with each request has no diagnostics, so the server must find the error from
// its own knowledge of the document. All four macros are one character away from "ab", yet only
// three are offered.
TEST(CodeActions, AtMostThreeNamesAndOnlyForTheRange) {
  Session s;
  s.Initialize();
  const json diagnostics = s.Open(
      kUri, "MACRO ab1 Undo END; MACRO ab2 Undo END; MACRO ab3 Undo END; MACRO ab4 Undo END;\n"
            "b : ab;\nc : Xyzzyq;");
  // An empty range, a bare cursor at the start of "ab", is enough to touch the error there.
  const json near = s.Call(2, "textDocument/codeAction",
                           {{"textDocument", {{"uri", kUri}}},
                            {"range", Range(1, 4, 1, 4)},
                            {"context", {{"diagnostics", json::array()}}}})["result"];
  EXPECT_EQ(near.size(), 3u) << near.dump();
  const json far = s.Call(3, "textDocument/codeAction",
                          {{"textDocument", {{"uri", kUri}}},
                           {"range", Range(2, 4, 2, 4)},
                           {"context", {{"diagnostics", json::array()}}}})["result"];
  EXPECT_TRUE(far.empty()) << far.dump();  // nothing near enough
  const json none = s.Call(4, "textDocument/codeAction",
                           {{"textDocument", {{"uri", kUri}}},
                            {"range", Range(0, 0, 0, 3)},
                            {"context", {{"diagnostics", json::array()}}}})["result"];
  EXPECT_TRUE(none.empty());
}

// Twice stands in four places, spelled in three ways: its definition at 0:6 and the uses at 1:4,
// 2:11 and 2:18. The rename tests rely on these positions.
const std::string kMacros =
    "MACRO Twice CursorUp; CursorUp END;\n"  // 0
    "a : twice;\n"                            // 1
    "MACRO Four Twice; TWICE END;\n"         // 2
    "b : Four;\n";                            // 3

TEST(Rename, EveryDefinitionAndUseInAnyCaseAndBack) {
  Session s;
  s.Initialize();
  s.Open(kUri, kMacros);
  // Asked on a use, not on the definition. The placeholder is the word as written there, "twice",
  // and the range covers its five letters with the end column 9 excluded.
  const json prepared = s.Call(2, "textDocument/prepareRename", DocumentAt(kUri, 1, 5))["result"];
  EXPECT_EQ(prepared["range"], Range(1, 4, 1, 9));
  EXPECT_EQ(prepared["placeholder"], "twice");
  const json edit = s.Call(3, "textDocument/rename",
                           {{"textDocument", {{"uri", kUri}}},
                            {"position", At(2, 12)},
                            {"newName", "Double"}})["result"];
  EXPECT_EQ(edit["changes"][kUri].size(), 4u) << edit.dump();
  const std::string renamed = Applied(kMacros, edit);
  EXPECT_EQ(renamed,
            "MACRO Double CursorUp; CursorUp END;\na : Double;\nMACRO Four Double; Double END;\n"
            "b : Four;\n");
  // The server must hold the renamed text before the rename back, since "Double" is one letter
  // longer and moves what follows it on its line.
  s.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", renamed}}}}});
  // A use in another case counts as an error, as the quick fixes show. The rename writes one
  // spelling everywhere, so no diagnostic is left.
  EXPECT_TRUE(s.Diagnostics(kUri).empty());
  // And back: the same places.
  const json back = s.Call(4, "textDocument/rename",
                           {{"textDocument", {{"uri", kUri}}},
                            {"position", At(0, 7)},
                            {"newName", "Twice"}})["result"];
  // The result is not kMacros again: "twice" and "TWICE" come back as "Twice", because the rename
  // keeps no record of the old spellings.
  EXPECT_EQ(Applied(renamed, back),
            "MACRO Twice CursorUp; CursorUp END;\na : Twice;\nMACRO Four Twice; Twice END;\n"
            "b : Four;\n");
}

// The first case is refused for what stands at the position, the others for the new name. The name
// "end" shows that keywords are matched in any case.
TEST(Rename, RefusesWhatWouldBreakTheScript) {
  Session s;
  s.Initialize();
  s.Open(kUri, kMacros);
  const struct {
    json position;
    const char* name;
    const char* says;
  } cases[] = {
      {At(0, 13), "Up", "built-in command"},  // CursorUp
      {At(1, 5), "Four", "another macro"},
      {At(1, 5), "CursorDown", "built-in command"},
      {At(1, 5), "end", "keyword"},
      {At(1, 5), "9lives", "not a name"},
      {At(1, 5), "a b", "not a name"},
  };
  for (const auto& test : cases) {
    const json reply = s.Call(5, "textDocument/rename",
                              {{"textDocument", {{"uri", kUri}}},
                               {"position", test.position},
                               {"newName", test.name}});
    // Must hold before the error is read, because looking up a missing key in a const json value
    // is undefined.
    ASSERT_TRUE(reply.contains("error")) << test.name << reply.dump();
    EXPECT_EQ(reply["error"]["code"], kRequestFailed);
    EXPECT_NE(reply["error"]["message"].get<std::string>().find(test.says), std::string::npos)
        << reply.dump();
  }
  const json builtin = s.Call(6, "textDocument/prepareRename", DocumentAt(kUri, 0, 13));
  EXPECT_EQ(builtin["error"]["code"], kRequestFailed);
  EXPECT_EQ(s.Call(7, "textDocument/prepareRename", DocumentAt(kUri, 1, 0))["result"], nullptr);
}

TEST(Folding, MacrosBlocksAndCommentRuns) {
  Session s;
  s.Initialize();
  s.Open(kUri,
         "/* one\n   two */\n/* three */\n"  // 0-2
         "MACRO m\n  Undo;\n  Redo\nEND;\n"    // 3-6
         "a : BEGIN\n  Undo\nEND;\n"            // 7-9
         "b : BEGIN Undo END;\n");              // 10: one line, no fold
  const json folds =
      s.Call(2, "textDocument/foldingRange", {{"textDocument", {{"uri", kUri}}}})["result"];
  std::set<std::string> seen;
  for (const json& f : folds) {
    seen.insert(std::to_string(f["startLine"].get<int>()) + "-" +
                std::to_string(f["endLine"].get<int>()) + " " + f["kind"].get<std::string>());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"0-2 comment", "3-6 region", "7-9 region"}))
      << folds.dump();
}

TEST(SemanticTokens, EveryKindOfTokenWithItsLegend) {
  Session s;
  // Sent by hand instead of through Initialize, because the legend is in the reply. The
  // initialized notification then has to follow before the document is opened.
  const json init = s.Call(1, "initialize", {{"capabilities", json::object()}});
  const json legend = init["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  s.Notify("initialized");
  s.Open(kUri, "MACRO m Undo END;\nCTRL-a : m; /* c */\nb : InsertText(\"x\"); c : Nope(1);");
  const json data = s.Call(2, "textDocument/semanticTokens/full",
                           {{"textDocument", {{"uri", kUri}}}})["result"]["data"];
  ASSERT_EQ(data.size() % 5, 0u);
  std::vector<std::string> types;
  // The protocol packs five numbers for each token: line step, column step, length, type and
  // modifiers. The fourth is an index into the legend's tokenTypes, so the names are compared and
  // the legend's order may change.
  for (std::size_t i = 0; i < data.size(); i += 5)
    types.push_back(legend["tokenTypes"][data[i + 3].get<int>()]);
  // CTRL-a gives three tokens: modifier, operator and enumMember. Nope is no known command and
  // becomes a variable, where InsertText is a function.
  const std::vector<std::string> expected = {
      "keyword", "macro", "function", "keyword", "operator",             // MACRO m Undo END ;
      "modifier", "operator", "enumMember", "operator", "macro", "operator", "comment",
      "enumMember", "operator", "function", "operator", "string", "operator", "operator",
      "enumMember", "operator", "variable", "operator", "number", "operator", "operator"};
  EXPECT_EQ(types, expected) << data.dump();
  // The first token: line 0, column 0, 5 long; "m" is declared there.
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(data[2], 5);
  // Index 9 is the fifth number of the second token, which fills 5 to 9. Modifiers are a bit set,
  // so 1 means just the first modifier of the legend.
  EXPECT_EQ(data[6 + 3], 1);  // "m": the declaration modifier
}

TEST(Highlights, AMacroAndAKey) {
  Session s;
  s.Initialize();
  s.Open(kUri, "MACRO m Undo END;\nCTRL-k + a : m;\nCTRL-k + b : m;\nb : Undo;");
  const json macro =
      s.Call(2, "textDocument/documentHighlight", DocumentAt(kUri, 2, 13))["result"];
  EXPECT_EQ(macro.size(), 3u) << macro.dump();
  const json key = s.Call(3, "textDocument/documentHighlight", DocumentAt(kUri, 1, 2))["result"];
  ASSERT_EQ(key.size(), 2u) << key.dump();
  EXPECT_EQ(key[1]["range"], Range(2, 0, 2, 6));
  // "b" after CTRL-k is not the "b" of line 3.
  const json b = s.Call(4, "textDocument/documentHighlight", DocumentAt(kUri, 2, 9))["result"];
  EXPECT_EQ(b.size(), 1u) << b.dump();
}

}  // namespace
}  // namespace lsp::test

namespace lsp::test {
namespace {

// Formatting replies with a bare array of edits. Wrapping it as the changes of kUri gives it the
// shape Applied reads, and an empty array leaves the text as it is.
std::string AppliedEdits(const std::string& text, const json& edits) {
  return Applied(text, json{{"changes", {{kUri, edits}}}});
}

// Formatting gives the layout kora-fmt gives, as edits of the changed
// lines; a range gets only the changed lines it touches; a script with
// errors gets none.
TEST(Formatting, WholeDocumentRangeAndErrors) {
  const std::string loose =
      "a:cursorup;\n\nb :  undo;\nc : CursorUp;\nd:BEGIN cursorup ;cursordown END;\n";
  Session s;
  s.Initialize();
  s.Open(kUri, loose);
  const json whole = s.Call(2, "textDocument/formatting",
                            {{"textDocument", {{"uri", kUri}}},
                             {"options", {{"tabSize", 4}, {"insertSpaces", true}}}})["result"];
  EXPECT_EQ(AppliedEdits(loose, whole),
            "a : CursorUp;\n\nb : UnDo;\nc : CursorUp;\nd : BEGIN CursorUp; CursorDown END;\n");
  const json range = s.Call(3, "textDocument/rangeFormatting",
                            {{"textDocument", {{"uri", kUri}}},
                             {"range", Range(2, 0, 2, 3)},
                             {"options", {{"tabSize", 4}, {"insertSpaces", true}}}})["result"];
  EXPECT_EQ(AppliedEdits(loose, range),
            "a:cursorup;\n\nb : UnDo;\nc : CursorUp;\nd:BEGIN cursorup ;cursordown END;\n");
  s.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "a : ;\n"}}}}});
  EXPECT_EQ(s.Diagnostics(kUri).size(), 1u);
  const json none = s.Call(4, "textDocument/formatting",
                           {{"textDocument", {{"uri", kUri}}},
                            {"options", {{"tabSize", 4}, {"insertSpaces", true}}}})["result"];
  // The answer is an empty array, not null and not an error.
  EXPECT_EQ(none, json::array());
}

}  // namespace
}  // namespace lsp::test

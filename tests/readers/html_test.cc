// SPDX-License-Identifier: MIT
// The keymap page as text: what it draws for a file and how it writes the
// file's text.
#include "krb_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <fstream>
#include <iterator>
#include <string>

#include "compile_helpers.h"
#include "format/keycodes.h"
#include "html_page.h"

namespace krbdump {
namespace {

std::string PageOf(const std::string& script, const std::string& name = "T.KRB") {
  const Bytes bytes = CompileScript(script);
  EXPECT_FALSE(bytes.empty()) << script;
  return HtmlPage(name, Read(bytes));
}

TEST(HtmlPage, EveryBindingOfTheExampleOnceAndNothingFetched) {
  std::ifstream in(KORA_EXAMPLES "/default.krs", std::ios::binary);
  ASSERT_TRUE(in);
  const Bytes bytes = CompileScript(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_FALSE(bytes.empty());
  const Image image = Read(bytes);
  const std::string page = HtmlPage("DEFAULT.KRB", image);
  const auto lines = DumpLines(Heading("DEFAULT.KRB", image) + DumpScript(image));
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines, AttributeValues(page, "data-binding"));
  for (const char* outside : {"<script", "http:", "https:", "url(", "@import", " src=", "<link"}) {
    EXPECT_EQ(std::string::npos, page.find(outside)) << outside;
  }
  EXPECT_NE(std::string::npos, page.find("@media (prefers-color-scheme: dark)"));
  EXPECT_NE(std::string::npos, page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""));
}

TEST(HtmlPage, FileTextIsEscaped) {
  const std::string page = PageOf("a : InsertText(\"<b>&'\\\"</b>\");", "<i>&\".KRB");
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_EQ(std::string::npos, page.find("<i>"));
  EXPECT_NE(std::string::npos, page.find("<title>Keymap of &lt;i&gt;&amp;&quot;.KRB</title>"));
  EXPECT_EQ(std::vector<std::string>{"a : InsertText(\"<b>&'\\\"</b>\");"},
            AttributeValues(page, "data-binding"));
}

// Every key name a script may write has a key of its own on the keyboards,
// so a name added to the key table needs its key in the picture too.
TEST(HtmlPage, EveryNamedKeyIsDrawn) {
  for (const std::string& name : kora::KeyNameWords()) {
    const std::string page = PageOf(name + " : CursorUp;");
    EXPECT_NE(std::string::npos, page.find("None: every key of the file is drawn above.")) << name;
  }
}

// Every drawn keyboard is one grid of 6 rows and 80 columns: each key
// lies inside it, and no two keys share a cell.
TEST(HtmlPage, KeysOfAKeyboardNeverOverlap) {
  const std::string page = PageOf("a : CursorUp; CTRL-k + b : SaveFile;");
  int keyboards = 0;
  for (std::size_t at = page.find("class=\"keyboard\""); at != std::string::npos;
       at = page.find("class=\"keyboard\"", at + 1)) {
    ++keyboards;
    const std::size_t end = std::min(page.find("class=\"keyboard\"", at + 1), page.size());
    bool cells[7][81] = {};
    int caps = 0;
    const std::string marker = "grid-area: ";
    for (std::size_t cap = page.find(marker, at); cap < end; cap = page.find(marker, cap + 1)) {
      int row = 0, column = 0, rows = 0, width = 0;
      ASSERT_EQ(4, std::sscanf(page.c_str() + cap, "grid-area: %d / %d / span %d / span %d", &row,
                               &column, &rows, &width))
          << page.substr(cap, 60);
      ++caps;
      for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + width; ++c) {
          ASSERT_TRUE(r >= 1 && r <= 6 && c >= 1 && c <= 80) << page.substr(cap, 60);
          EXPECT_FALSE(cells[r][c]) << "row " << r << ", column " << c << ": "
                                    << page.substr(cap, 60);
          cells[r][c] = true;
        }
      }
    }
    EXPECT_GT(caps, 80);  // the whole keyboard was read
  }
  EXPECT_GT(keyboards, 1);
}

// Which layers are drawn, and how a key shows what it does.
TEST(HtmlPage, LayersPrefixesFormsAndFreeKeys) {
  struct Case {
    const char* script;
    int keyboards;                   // layers drawn, all tables together
    std::vector<std::string> parts;  // each found in the page
  } cases[] = {
      {"a : CursorUp;",
       1,
       {"<h3>plain keys</h3>", "title=\"b is free\"", "data-binding=\"a : CursorUp;\""}},
      {"CTRL-a : CursorUp;",
       1,
       {"<h3>CTRL-key</h3>", "title=\"CTRL-b is free\"", "class=\"cap mod held\""}},
      {"SHIFT-ALT-F1 : CursorUp; CTRL-s : SaveFile;",
       2,
       {"<h3>ALT-SHIFT-key</h3>", "<h3>CTRL-key</h3>"}},
      // A prefix links to its table, whose "^" key covers three layers.
      {"CTRL-k + ^ b : SetBlockBeg;",
       4,
       {"<a class=\"slot prefix\" href=\"#table-1\" data-prefix=\"CTRL-k\"",
        "<section id=\"table-1\">", "<h3>CTRL-k + plain keys</h3>", "<h3>CTRL-k + CTRL-key</h3>",
        "<h3>CTRL-k + SHIFT-key</h3>", "<span class=\"forms\"", "<span class=\"cmd\">by ^ b</span>",
        "back to <a href=\"#table-0\">"}},
      {"CTRL-o + @ i : ToggleAutoIndent;",
       3,
       {"<h3>CTRL-o + SHIFT-key</h3>", "<span class=\"cmd\">by @ i</span>"}},
      // esc and CTRL-[ are one key: drawn once, the other place refers to it.
      {"esc : Quit; CTRL-] : UnDo;",
       2,
       {"title=\"CTRL-[ is the key esc\"", "data-binding=\"esc : Quit;\""}},
      {"_ : UnDo; CTRL-_ : ReDo;",
       2,
       {"data-binding=\"_ : UnDo;\"", "data-binding=\"CTRL-_ : ReDo;\""}},
  };
  for (const Case& c : cases) {
    const std::string page = PageOf(c.script);
    EXPECT_EQ(static_cast<std::size_t>(c.keyboards), Count(page, "<div class=\"keyboard\""))
        << c.script;
    for (const std::string& part : c.parts)
      EXPECT_NE(std::string::npos, page.find(part)) << c.script << ": " << part;
    const Image image = Read(CompileScript(c.script));
    EXPECT_EQ(DumpLines(Heading("T.KRB", image) + DumpScript(image)),
              AttributeValues(page, "data-binding"))
        << c.script;
  }
}

// Each binding is a row of its table's list, under the heading of its
// modifiers; its drawn key links to that row and holds the whole binding;
// the index leads from each command and macro to its keys.
TEST(HtmlPage, ListsKeysAndIndex) {
  struct Case {
    const char* script;
    std::vector<std::string> in_order;  // found in the page, each after the one before
  } cases[] = {
      {"CTRL-a : CursorUp; a : CursorDown; b : BEGIN CursorUp; CursorDown END;",
       {"<h3>plain keys</h3>", "<a class=\"slot bound\" href=\"#b-1\">",
        "<span class=\"tip\" aria-hidden=\"true\"><kbd>a</kbd> \u2192 CursorDown</span>",
        "<li data-binding=\"a : CursorDown;\"><kbd class=\"keys\" id=\"b-1\">a</kbd>",
        "<span class=\"calls\"><code class=\"call\">CursorDown</code></span>",
        "<kbd class=\"keys\" id=\"b-2\">b</kbd>",
        "<code class=\"call\">CursorUp</code>; <code class=\"call\">CursorDown</code>",
        "<h3>CTRL-key</h3>", "<kbd class=\"keys\" id=\"b-0\">CTRL-a</kbd>",
        "<h2>Index of commands</h2>",
        "<li><span class=\"name\">CursorDown</span><a href=\"#b-1\">a</a>, <a "
        "href=\"#b-2\">b</a></li>",
        "<li><span class=\"name\">CursorUp</span><a href=\"#b-0\">CTRL-a</a>, <a "
        "href=\"#b-2\">b</a></li>",
        "<h3>Macros</h3>",
        "<li><span class=\"name\">CursorUp; CursorDown</span><a "
        "href=\"#b-2\">b</a></li>"}},
      // A command too long for its key is there whole; the cut is drawn.
      {"F1 : InsertText(\"a text longer than any key of the drawing\");",
       {"<span class=\"cmd\">InsertText(&quot;a text longer than any key of the "
        "drawing&quot;)</span>"}},
      // The three keys of a "^" step lead to its one row.
      {"CTRL-k + ^ b : SetBlockBeg;",
       {"<li class=\"lead\"><kbd class=\"keys\">CTRL-k</kbd>",
        "<a href=\"#table-1\">CTRL-k + \u2026</a> (table 1, 3 keys)</li>",
        "<a class=\"slot bound\" href=\"#b-0\">",
        "<li data-binding=\"CTRL-k + ^ b : SetBlockBeg;\">", "<h3>CTRL-k + CTRL-key</h3>",
        "<a class=\"slot taken\" href=\"#b-0\">", "<h3>CTRL-k + SHIFT-key</h3>",
        "<a class=\"slot taken\" href=\"#b-0\">"}},
      {"/* nothing */",
       {"<main>", "<h2>Index of commands</h2>", "<p>No key is bound to a command.</p>"}},
  };
  for (const Case& c : cases) {
    const std::string page = PageOf(c.script);
    std::size_t at = 0;
    for (const std::string& part : c.in_order) {
      const std::size_t found = page.find(part, at);
      ASSERT_NE(std::string::npos, found) << c.script << ": " << part;
      at = found + part.size();
    }
  }
}

TEST(HtmlPage, FileWithoutBindings) {
  const std::string page = PageOf("/* nothing */");
  EXPECT_EQ(0u, Count(page, "<div class=\"keyboard\""));
  EXPECT_NE(std::string::npos, page.find("No keys are bound here."));
}

}  // namespace
}  // namespace krbdump

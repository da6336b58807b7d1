// SPDX-License-Identifier: MIT
#include "layout.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "compile.h"
#include "driver.h"
#include "format/keycodes.h"
#include "names.h"
#include "outline.h"

namespace layout {

namespace {

using kora::Span;

// One command as it is laid out: a call on one line, or a block whose
// commands go on one line when they fit and one per line when not.
struct Command {
  int first = 0;
  int last = 0;
  bool block = false;
  std::string flat;            // the one-line form
  std::vector<Command> list;   // a block's commands
  std::vector<int> separator;  // the ";" token after each of them, -1 for none
};

struct Item {
  enum Kind { kHeader, kAssignment, kMacro } kind = kAssignment;
  int first = 0;
  int last = 0;  // the final ";"
  std::string head;  // "SCRIPT name;", the key sequence, "MACRO name"
  Command command;   // an assignment's command, or a macro body as a block
  bool run_start = true;
  std::size_t width = 0;  // the run's widest key sequence
};

struct Line {
  std::size_t indent = 0;
  std::string text;
  int last = 0;  // the last token the line stands for
};

// Thrown when the tokens do not follow the grammar as expected; the
// script is then left as it is.
struct Unexpected {};

class Layout {
 public:
  Layout(const kora::Compile& c, const kora::Outline& o) : o_(o) {
    const auto& bytes = c.lexer.ScriptText;
    std::size_t size = bytes.size();
    if (size != 0 && bytes[size - 1] == kora::kEndOfText) --size;
    text_.assign(reinterpret_cast<const char*>(bytes.data()), size);
    Attach();
  }

  void Parse() {
    int i = 0;
    if (Terminal(i) == kora::kScript) {
      Item header;
      header.kind = Item::kHeader;
      header.first = i;
      Expect(i + 1, kora::kIdentifier);
      Expect(i + 2, kora::kSemicolon);
      header.head = "SCRIPT " + std::string(Text(i + 1)) + ";";
      header.last = i + 2;
      items_.push_back(std::move(header));
      i += 3;
    }
    std::size_t assignment = 0;
    while (Terminal(i) != kora::kEof) {
      Item item;
      item.first = i;
      if (Terminal(i) == kora::kMacro) {
        item.kind = Item::kMacro;
        Expect(i + 1, kora::kIdentifier);
        item.head = "MACRO " + std::string(Text(i + 1));
        i += 2;
        item.command.block = true;
        item.command.first = i;
        ParseList(i, item.command);
        Expect(i, kora::kEndKeyword);
        Expect(i + 1, kora::kSemicolon);
        i += 2;
      } else {
        if (assignment >= o_.assignments.size()) throw Unexpected{};
        const kora::OutlineAssignment& a = o_.assignments[assignment++];
        if (a.keys.start != Token(i).span.start) throw Unexpected{};
        item.head = KeySequence(i, a);
        Expect(i, kora::kColon);
        ++i;
        item.command = ParseCommand(i);
        Expect(i, kora::kSemicolon);
        ++i;
      }
      item.last = i - 1;
      items_.push_back(std::move(item));
    }
  }

  // The run each key assignment belongs to: consecutive assignments, ended
  // by a blank line or a comment line in front of one.
  void Align(bool align) {
    std::size_t run = 0;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      Item& item = items_[k];
      if (item.kind != Item::kAssignment) continue;
      item.run_start = k == 0 || items_[k - 1].kind != Item::kAssignment ||
                       !own_[static_cast<std::size_t>(item.first)].empty() ||
                       blank_token_[static_cast<std::size_t>(item.first)];
      if (item.run_start) run = k;
      Item& start = items_[run];
      start.width = std::max(start.width, item.head.size());
    }
    run = 0;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      Item& item = items_[k];
      if (item.kind != Item::kAssignment) continue;
      if (item.run_start) run = k;
      item.width = align ? items_[run].width : 0;
    }
  }

  void MakeLines() {
    lines_.clear();
    for (const Item& item : items_) {
      switch (item.kind) {
        case Item::kHeader:
          AddLine(0, item.head, item.last);
          break;
        case Item::kMacro: {
          AddLine(0, item.head, item.first + 1);
          const Command& body = item.command;
          const std::string one = JoinList(body) + ";";
          if (kIndent + one.size() <= kLineWidth) {
            AddLine(kIndent, one, LastOfList(body));
          } else {
            ListLines(kIndent, body);
          }
          AddLine(0, "END;", item.last);
          break;
        }
        case Item::kAssignment: {
          std::string head = item.head;
          if (head.size() < item.width) head.append(item.width - head.size(), ' ');
          head += " : ";
          const Command& command = item.command;
          if (!command.block || head.size() + command.flat.size() + 1 <= kLineWidth) {
            AddLine(0, head + command.flat + ";", item.last);
          } else {
            AddLine(0, head + "BEGIN", command.first);
            ListLines(kIndent, command);
            AddLine(0, "END;", item.last);
          }
          break;
        }
      }
    }
  }

  // The text of the lines with every comment put back: a comment line in
  // front of the line whose first token it stood above, every other
  // comment at the end of the line of the token it followed.
  std::string Emit() {
    std::string out;
    out.reserve(text_.size() + text_.size() / 4);
    int first = 0;
    bool any = false;
    const auto above = [&](int token, std::size_t indent) {
      for (const std::size_t k : own_[static_cast<std::size_t>(token)]) {
        if (any && blank_comment_[k]) out += '\n';
        out.append(indent, ' ');
        out += Text(o_.comments[k]);
        out += '\n';
        any = true;
      }
    };
    for (const Line& line : lines_) {
      if (line.last < first) throw Unexpected{};
      above(first, line.indent);
      if (any && blank_token_[static_cast<std::size_t>(first)]) out += '\n';
      out.append(line.indent, ' ');
      out += line.text;
      trailing_.clear();
      for (int t = first; t <= line.last; ++t) {
        const auto at = static_cast<std::size_t>(t);
        if (t != first) trailing_.insert(trailing_.end(), own_[at].begin(), own_[at].end());
        trailing_.insert(trailing_.end(), after_[at].begin(), after_[at].end());
      }
      std::sort(trailing_.begin(), trailing_.end());
      for (const std::size_t k : trailing_) {
        out += ' ';
        out += Text(o_.comments[k]);
      }
      out += '\n';
      any = true;
      first = line.last + 1;
    }
    if (first != EofToken()) throw Unexpected{};
    above(first, 0);
    return out;
  }

  bool Empty() const { return lines_.empty() && o_.comments.empty(); }

 private:
  static constexpr std::size_t kIndent = 4;

  int EofToken() const { return static_cast<int>(o_.tokens.size()) - 1; }

  const kora::OutlineToken& Token(int i) const {
    if (i < 0 || i > EofToken()) throw Unexpected{};
    return o_.tokens[static_cast<std::size_t>(i)];
  }
  int Terminal(int i) const { return Token(i).terminal; }
  void Expect(int i, int terminal) const {
    if (Terminal(i) != terminal) throw Unexpected{};
  }
  std::string_view Text(Span span) const {
    const std::size_t end = std::min<std::size_t>(span.end, text_.size());
    const std::size_t start = std::min<std::size_t>(span.start, end);
    return std::string_view(text_).substr(start, end - start);
  }
  std::string_view Text(int i) const { return Text(Token(i).span); }

  // Each comment goes with a token: a comment that starts its line with the
  // token after it (own_), any other with the token before it (after_).
  // blank_token_ and blank_comment_ say whether an empty line lies between
  // a token or comment and whatever text comes before it.
  void Attach() {
    const std::size_t tokens = o_.tokens.size();
    own_.assign(tokens, {});
    after_.assign(tokens, {});
    blank_token_.assign(tokens, false);
    blank_comment_.assign(o_.comments.size(), false);
    std::size_t t = 0;
    std::uint32_t previous_end = 0;
    bool started = false;
    const auto blank = [&](std::uint32_t start) {
      if (!started) return false;
      const std::string_view gap = Text(Span{previous_end, start});
      return std::count(gap.begin(), gap.end(), '\n') >= 2;
    };
    for (std::size_t k = 0; k <= o_.comments.size(); ++k) {
      const std::uint32_t until =
          k < o_.comments.size() ? o_.comments[k].start : static_cast<std::uint32_t>(-1);
      for (; t < tokens && o_.tokens[t].span.start < until; ++t) {
        blank_token_[t] = blank(o_.tokens[t].span.start);
        // The end of the text is no token of the layout: the blank lines in
        // front of it are dropped.
        if (o_.tokens[t].terminal == kora::kEof) blank_token_[t] = false;
        previous_end = std::max(previous_end, o_.tokens[t].span.end);
        started = true;
      }
      if (k == o_.comments.size()) break;
      const Span comment = o_.comments[k];
      blank_comment_[k] = blank(comment.start);
      const bool same_line =
          t > 0 && Text(Span{o_.tokens[t - 1].span.end, comment.start}).find('\n') ==
                       std::string_view::npos;
      if (same_line) {
        after_[t - 1].push_back(k);
      } else if (t < tokens) {
        own_[t].push_back(k);
      } else {
        throw Unexpected{};
      }
      previous_end = std::max(previous_end, comment.end);
      started = true;
    }
  }

  std::string KeyName(int i) const {
    const kora::OutlineToken& token = Token(i);
    if (token.terminal == kora::kEndKeyword) return "end";
    const std::string_view text = Text(i);
    if (token.terminal == kora::kIdentifier && text.size() > 1) {
      if (const int n = kora::FunctionKeyNumber(text)) return "F" + std::to_string(n);
      for (const kora::KeyName& row : kora::kKeyNameTable) {
        if (!kora::SameKeyName(text, row.name)) continue;
        for (const kora::KeyName& first : kora::kKeyNameTable) {
          if (first.code == row.code) return first.name;
        }
      }
    }
    return std::string(text);
  }

  std::string CommandName(int i) const {
    const Span span = Token(i).span;
    const auto use = std::lower_bound(
        o_.uses.begin(), o_.uses.end(), span.start,
        [](const kora::OutlineUse& u, std::uint32_t at) { return u.name.start < at; });
    if (use != o_.uses.end() && use->name.start == span.start) {
      switch (use->target) {
        case kora::UseTarget::kEditorCommand:
        case kora::UseTarget::kEnvironmentCommand:
          if (use->index < kora::kCommandTable.size()) return kora::kCommandTable[use->index].name;
          break;
        case kora::UseTarget::kMacro:
          if (use->index < o_.macros.size()) return std::string(Text(o_.macros[use->index].name));
          break;
        case kora::UseTarget::kUndefined:
          break;
      }
    }
    return std::string(Text(i));
  }

  // The key sequence of an assignment from its first token; leaves `i` at
  // the ":".
  std::string KeySequence(int& i, const kora::OutlineAssignment& a) const {
    std::string keys;
    for (std::uint32_t s = 0; s < a.step_count; ++s) {
      const std::size_t at = a.first_step + s;
      if (at >= o_.steps.size()) throw Unexpected{};
      const Span step = o_.steps[at].span;
      if (s != 0) {
        Expect(i, kora::kPlus);
        keys += " + ";
        ++i;
      }
      if (Token(i).span.start != step.start) throw Unexpected{};
      while (Token(i + 1).span.end <= step.end && Terminal(i + 1) != kora::kEof) {
        keys += Terminal(i) == kora::kMinus ? std::string("-") : kora::kTerminalNames[Terminal(i)];
        ++i;
      }
      if (Token(i).span.end != step.end) throw Unexpected{};
      keys += KeyName(i);
      ++i;
    }
    return keys;
  }

  Command ParseCommand(int& i) const {
    Command command;
    command.first = i;
    if (Terminal(i) == kora::kBegin) {
      command.block = true;
      ++i;
      ParseList(i, command);
      Expect(i, kora::kEndKeyword);
      command.flat = "BEGIN " + JoinList(command) + " END";
      command.last = i++;
      return command;
    }
    Expect(i, kora::kIdentifier);
    command.flat = CommandName(i++);
    if (Terminal(i) == kora::kLeftParen) {
      command.flat += '(';
      for (;;) {
        ++i;
        if (Terminal(i) != kora::kNumber && Terminal(i) != kora::kString) throw Unexpected{};
        command.flat += Text(i++);
        if (Terminal(i) != kora::kComma) break;
        command.flat += ", ";
      }
      Expect(i, kora::kRightParen);
      command.flat += ')';
      ++i;
    }
    command.last = i - 1;
    return command;
  }

  // Commands separated by ";", up to the END of their block; `i` is left
  // at the END.
  void ParseList(int& i, Command& block) const {
    for (;;) {
      block.list.push_back(ParseCommand(i));
      if (Terminal(i) != kora::kSemicolon) {
        block.separator.push_back(-1);
        return;
      }
      block.separator.push_back(i++);
      if (Terminal(i) == kora::kEndKeyword) return;
    }
  }

  static std::string JoinList(const Command& block) {
    std::string joined;
    for (const Command& command : block.list) {
      if (!joined.empty()) joined += "; ";
      joined += command.flat;
    }
    return joined;
  }

  static int LastOfList(const Command& block) {
    const int separator = block.separator.back();
    return separator >= 0 ? separator : block.list.back().last;
  }

  void AddLine(std::size_t indent, std::string text, int last) {
    lines_.push_back(Line{indent, std::move(text), last});
  }

  void ListLines(std::size_t indent, const Command& block) {
    for (std::size_t k = 0; k < block.list.size(); ++k) {
      const Command& command = block.list[k];
      const int last = block.separator[k] >= 0 ? block.separator[k] : command.last;
      if (!command.block || indent + command.flat.size() + 1 <= kLineWidth) {
        AddLine(indent, command.flat + ";", last);
      } else {
        AddLine(indent, "BEGIN", command.first);
        ListLines(indent + kIndent, command);
        AddLine(indent, "END;", last);
      }
    }
  }

  const kora::Outline& o_;
  std::string text_;
  std::vector<Item> items_;
  std::vector<Line> lines_;
  std::vector<std::vector<std::size_t>> own_;
  std::vector<std::vector<std::size_t>> after_;
  std::vector<bool> blank_token_;
  std::vector<bool> blank_comment_;
  std::vector<std::size_t> trailing_;
};

std::string UpperName(const std::string& name) {
  std::string upper = name;
  for (char& ch : upper) ch = common::AsciiUpper(ch);
  return upper;
}

std::string WithName(const char* format, const std::string& name) {
  std::string message;
  for (const char* p = format; *p != 0; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      message += name;
      ++p;
    } else {
      message += *p;
    }
  }
  return message;
}

// The compiler's lines about a refused script, without its summary line.
std::string ErrorLines(const std::string& console) {
  std::string lines;
  std::size_t at = 0;
  while (at < console.size()) {
    std::size_t end = console.find('\n', at);
    end = end == std::string::npos ? console.size() : end + 1;
    const std::string_view line = std::string_view(console).substr(at, end - at);
    const bool summary = line.starts_with("No errors") ||
                         (!line.empty() && common::IsAsciiDigit(static_cast<unsigned char>(line[0])));
    if (!summary) lines += line;
    at = end;
  }
  if (!lines.empty() && lines.back() != '\n') lines += '\n';
  return lines;
}

}  // namespace

Result LayOut(std::string_view document, const std::string& name) {
  Result result;
  const std::string shown = UpperName(name);
  if (document.size() > static_cast<std::size_t>(kora::kMaxScriptLength)) {
    result.messages = WithName(kora::kTooLarge, shown);
    return result;
  }
  const std::size_t end = std::min(document.find('\x1a'), document.size());
  if (document.substr(0, end).find_first_not_of('\r') == std::string_view::npos) {
    result.messages = WithName(kora::kEmpty, shown);
    return result;
  }
  auto c = std::make_unique<kora::Compile>();
  kora::Outline outline;
  c->driver.InputPath = shown;
  c->driver.OutputPath = shown;
  c->driver.output = kora::DiscardImage;
  c->outline = &outline;
  const int code = kora::CompileText(*c, document);
  if (code != 0 || c->diagnostics.ErrorCount != 0 || !outline.repairs.empty()) {
    result.messages = ErrorLines(c->diagnostics.console);
    return result;
  }

  // The line end of the first line is every line's; a byte 26 and what
  // follows it stay as they are.
  const std::size_t lf = document.find('\n');
  const bool crlf = lf != std::string_view::npos && lf < end && lf > 0 && document[lf - 1] == '\r';
  const std::string_view tail = document.substr(end);

  result.outcome = Outcome::kLaidOut;
  try {
    Layout layout(*c, outline);
    layout.Parse();
    for (const bool align : {true, false}) {
      layout.Align(align);
      layout.MakeLines();
      if (layout.Empty()) {
        result.text.assign(document);
        return result;
      }
      std::string text = layout.Emit();
      if (crlf) {
        std::string wide;
        wide.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
        for (const char ch : text) {
          if (ch == '\n') wide += '\r';
          wide += ch;
        }
        text = std::move(wide);
      }
      text += tail;
      if (text.size() <= static_cast<std::size_t>(kora::kMaxScriptLength)) {
        result.text = std::move(text);
        return result;
      }
    }
  } catch (const Unexpected&) {
    // The tokens took a shape the layout does not know: nothing is changed.
    result.text.assign(document);
    return result;
  }
  result.outcome = Outcome::kNoRoom;
  result.messages = WithName(kNoRoom, name);
  return result;
}

}  // namespace layout

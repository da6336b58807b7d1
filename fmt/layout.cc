// SPDX-License-Identifier: MIT
#include "layout.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "format/keycodes.h"
#include "kora/compile.h"
#include "kora/driver.h"
#include "kora/names.h"
#include "kora/outline.h"

namespace layout {

namespace {

using kora::Span;

// One command as it is laid out: a call on one line, or a block whose
// commands go on one line when they fit and one per line when not. Only
// widths are kept; the text is written from the tokens when the lines are.
struct Command {
  int first = 0;
  int last = 0;
  bool block = false;
  std::size_t width = 0;       // of the one-line form
  std::vector<Command> list;   // a block's commands
  std::vector<int> separator;  // the ";" token after each of them, -1 for none
};

struct Item {
  enum Kind { kHeader, kAssignment, kMacro } kind = kAssignment;
  int first = 0;
  int last = 0;               // the final ";"
  int colon = 0;              // an assignment's ":"
  std::size_t keys = 0;       // the width of an assignment's key sequence
  Command command;            // an assignment's command, or a macro body as a block
  bool run_start = true;
  std::size_t width = 0;      // the run's widest key sequence
};

struct Line {
  enum Kind {
    kHeader,      // SCRIPT name;
    kMacroName,   // MACRO name
    kAssignment,  // keys : command;  or  keys : BEGIN
    kCommand,     // a command and its ";"
    kBody,        // a macro body on one line
    kBegin,       // BEGIN
    kEnd,         // END;
  } kind = kEnd;
  std::size_t indent = 0;
  const Item* item = nullptr;
  const Command* command = nullptr;
  bool open = false;  // an assignment whose block follows on lines of its own
  int last = 0;       // the last token the line stands for
};

// Thrown when the tokens do not follow the grammar as expected; the
// script is then left as it is.
struct Unexpected {};

constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                              "F7", "F8", "F9", "F10", "F11", "F12"};
static_assert(std::size(kFunctionKeys) == kora::kFunctionKeyCount);

class Layout {
 public:
  Layout(const kora::Compile& c, const kora::Outline& o) : o_(o) {
    const auto& bytes = c.lexer.ScriptText;
    std::size_t size = bytes.size();
    if (size != 0 && bytes[size - 1] == kora::kEndOfText) --size;
    text_ = std::string_view(reinterpret_cast<const char*>(bytes.data()), size);
    Attach();
  }

  void Parse() {
    int i = 0;
    items_.reserve(o_.assignments.size() + o_.macros.size() + 1);
    if (Terminal(i) == kora::kScript) {
      Item header;
      header.kind = Item::kHeader;
      header.first = i;
      Expect(i + 1, kora::kIdentifier);
      Expect(i + 2, kora::kSemicolon);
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
        item.keys = KeySequence(i, a);
        Expect(i, kora::kColon);
        item.colon = i++;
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
                       Above(item.first).first != Above(item.first).second ||
                       blank_token_[static_cast<std::size_t>(item.first)];
      if (item.run_start) {
        run = k;
        items_[run].width = 0;
      }
      Item& start = items_[run];
      start.width = std::max(start.width, item.keys);
    }
    run = 0;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      Item& item = items_[k];
      if (item.kind != Item::kAssignment) continue;
      if (item.run_start) run = k;
      item.width = align ? items_[run].width : item.keys;
    }
  }

  void MakeLines() {
    lines_.clear();
    lines_.reserve(items_.size() + items_.size() / 2);
    for (const Item& item : items_) {
      switch (item.kind) {
        case Item::kHeader:
          Add(Line{.kind = Line::kHeader, .item = &item, .last = item.last});
          break;
        case Item::kMacro: {
          Add(Line{.kind = Line::kMacroName, .item = &item, .last = item.first + 1});
          const Command& body = item.command;
          if (kIndent + ListWidth(body) + 1 <= kLineWidth) {
            Add(Line{.kind = Line::kBody, .indent = kIndent, .command = &body,
                     .last = LastOfList(body)});
          } else {
            ListLines(kIndent, body);
          }
          Add(Line{.kind = Line::kEnd, .last = item.last});
          break;
        }
        case Item::kAssignment: {
          const Command& command = item.command;
          const bool open = command.block && item.width + 3 + command.width + 1 > kLineWidth;
          Add(Line{.kind = Line::kAssignment, .item = &item, .command = &command, .open = open,
                   .last = open ? command.first : item.last});
          if (open) {
            ListLines(kIndent, command);
            Add(Line{.kind = Line::kEnd, .last = item.last});
          }
          break;
        }
      }
    }
  }

  // The text of the lines with every comment put back: a comment line in
  // front of the line whose first token it stood above, every other
  // comment at the end of the line of the token it followed. Without
  // kWrite nothing is written: the size the text would have is counted,
  // and the line ends in it.
  template <bool kWrite>
  std::size_t Produce(std::string& out, std::size_t& line_ends) {
    std::size_t size = 0;
    line_ends = 0;
    const auto put = [&](std::string_view text) {
      if constexpr (kWrite) out += text;
      size += text.size();
    };
    const auto comment = [&](std::size_t k) {
      const std::string_view text = Text(o_.comments[k]);
      put(text);
      if constexpr (!kWrite) line_ends += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    const auto end_line = [&] {
      put("\n");
      ++line_ends;
    };
    const auto indent = [&](std::size_t n) {
      if constexpr (kWrite) out.append(n, ' ');
      size += n;
    };
    use_ = 0;
    int first = 0;
    bool any = false;
    const auto above = [&](int token, std::size_t depth) {
      const auto [from, to] = Above(token);
      for (std::uint32_t k = from; k < to; ++k) {
        if (any && blank_comment_[k]) end_line();
        indent(depth);
        comment(k);
        end_line();
        any = true;
      }
    };
    for (const Line& line : lines_) {
      if (line.last < first) throw Unexpected{};
      above(first, line.indent);
      if (any && blank_token_[static_cast<std::size_t>(first)]) end_line();
      indent(line.indent);
      if constexpr (kWrite) {
        const std::size_t start = out.size();
        WriteLine(line, out);
        size += out.size() - start;
      } else {
        size += LineWidth(line);
      }
      // Every comment after the line's first token up to the last one's
      // own, in the order of the text.
      const auto to = split_[static_cast<std::size_t>(line.last) + 1];
      for (std::uint32_t k = gap_[static_cast<std::size_t>(first) + 1]; k < to; ++k) {
        put(" ");
        comment(k);
      }
      end_line();
      any = true;
      first = line.last + 1;
    }
    if (first != EofToken()) throw Unexpected{};
    above(first, 0);
    return size;
  }

  bool Empty() const { return lines_.empty() && o_.comments.empty(); }

 private:
  static constexpr std::size_t kIndent = 4;

  int EofToken() const { return static_cast<int>(o_.tokens.size()) - 1; }

  // The comments that stand on lines of their own above a token.
  std::pair<std::uint32_t, std::uint32_t> Above(int token) const {
    const auto t = static_cast<std::size_t>(token);
    return {split_[t], gap_[t + 1]};
  }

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
    return text_.substr(start, end - start);
  }
  std::string_view Text(int i) const { return Text(Token(i).span); }

  // Each comment goes with a token: a comment that starts its line with the
  // token after it, any other with the token before it. The comments
  // between token t-1 and token t are [gap_[t], gap_[t + 1]); of them the
  // ones before split_[t] follow t-1 on its line, the rest stand above t.
  // blank_token_ and blank_comment_ say whether an empty line lies between
  // a token or comment and whatever text comes before it.
  void Attach() {
    const std::size_t tokens = o_.tokens.size();
    gap_.assign(tokens + 1, 0);
    split_.assign(tokens + 1, 0);
    blank_token_.assign(tokens, 0);
    blank_comment_.assign(o_.comments.size(), 0);
    std::size_t t = 0;
    std::uint32_t previous_end = 0;
    bool started = false;
    bool own = false;  // a comment of this gap began a line
    const auto blank = [&](std::uint32_t start) {
      if (!started || start <= previous_end) return false;
      const std::string_view gap = Text(Span{previous_end, start});
      const std::size_t line_end = gap.find('\n');
      return line_end != std::string_view::npos &&
             gap.find('\n', line_end + 1) != std::string_view::npos;
    };
    const auto count = static_cast<std::uint32_t>(o_.comments.size());
    for (std::uint32_t k = 0; k <= count; ++k) {
      const std::uint32_t until = k < count ? o_.comments[k].start : static_cast<std::uint32_t>(-1);
      for (; t < tokens && o_.tokens[t].span.start < until; ++t) {
        // The end of the text is no token of the layout: the blank lines in
        // front of it are dropped.
        blank_token_[t] = o_.tokens[t].terminal != kora::kEof && blank(o_.tokens[t].span.start);
        previous_end = std::max(previous_end, o_.tokens[t].span.end);
        started = true;
        if (!own) split_[t] = k;
        gap_[t + 1] = k;
        split_[t + 1] = k;
        own = false;
      }
      if (k == count) break;
      if (t == tokens) throw Unexpected{};
      const Span comment = o_.comments[k];
      blank_comment_[k] = blank(comment.start);
      if (!own && (t == 0 || Text(Span{o_.tokens[t - 1].span.end, comment.start}).find('\n') !=
                                 std::string_view::npos)) {
        own = true;
        split_[t] = k;
      }
      previous_end = std::max(previous_end, comment.end);
      started = true;
    }
    if (!own) split_[tokens] = count;
    gap_[tokens] = count;
  }

  // A key as krbdump names it: the named keys in their table's first
  // spelling, F1 to F12 without leading zeros, END as "end"; a letter or
  // character as written.
  std::string_view KeyName(int i) const {
    const kora::OutlineToken& token = Token(i);
    if (token.terminal == kora::kEndKeyword) return "end";
    const std::string_view text = Text(i);
    if (token.terminal == kora::kIdentifier && text.size() > 1) {
      if (const int n = kora::FunctionKeyNumber(text)) return kFunctionKeys[n - 1];
      for (const kora::KeyName& row : kora::kKeyNameTable) {
        if (!kora::SameKeyName(text, row.name)) continue;
        for (const kora::KeyName& first : kora::kKeyNameTable) {
          if (first.code == row.code) return first.name;
        }
      }
    }
    return text;
  }

  std::string_view CommandName(int i) const {
    const Span span = Token(i).span;
    while (use_ < o_.uses.size() && o_.uses[use_].name.start < span.start) ++use_;
    if (use_ == o_.uses.size() || o_.uses[use_].name.start != span.start) {
      // Uses come in the order of the text; a look behind starts again.
      use_ = static_cast<std::size_t>(
          std::lower_bound(o_.uses.begin(), o_.uses.end(), span.start,
                           [](const kora::OutlineUse& u, std::uint32_t at) {
                             return u.name.start < at;
                           }) -
          o_.uses.begin());
    }
    if (use_ < o_.uses.size() && o_.uses[use_].name.start == span.start) {
      const kora::OutlineUse& use = o_.uses[use_];
      switch (use.target) {
        case kora::UseTarget::kEditorCommand:
        case kora::UseTarget::kEnvironmentCommand:
          if (use.index < kora::kCommandTable.size()) return kora::kCommandTable[use.index].name;
          break;
        case kora::UseTarget::kMacro:
          if (use.index < o_.macros.size()) return Text(o_.macros[use.index].name);
          break;
        case kora::UseTarget::kUndefined:
          break;
      }
    }
    return Text(i);
  }

  // The spelling of a token of a key sequence that is not its key: a
  // modifier, its "-", a "^" or "@".
  std::string_view KeyPart(int i) const {
    const int terminal = Terminal(i);
    return terminal == kora::kMinus ? std::string_view("-") : kora::kTerminalNames[terminal];
  }

  // Checks the key sequence of an assignment from its first token against
  // the outline's steps and returns its width; leaves `i` at the ":".
  std::size_t KeySequence(int& i, const kora::OutlineAssignment& a) const {
    std::size_t width = 0;
    for (std::uint32_t s = 0; s < a.step_count; ++s) {
      const std::size_t at = a.first_step + s;
      if (at >= o_.steps.size()) throw Unexpected{};
      const Span step = o_.steps[at].span;
      if (s != 0) {
        Expect(i, kora::kPlus);
        width += 3;
        ++i;
      }
      if (Token(i).span.start != step.start) throw Unexpected{};
      while (Token(i + 1).span.end <= step.end && Terminal(i + 1) != kora::kEof) {
        if (Terminal(i) == kora::kPlus) throw Unexpected{};
        width += KeyPart(i).size();
        ++i;
      }
      if (Token(i).span.end != step.end || Terminal(i) == kora::kPlus) throw Unexpected{};
      width += KeyName(i).size();
      ++i;
    }
    return width;
  }

  Command ParseCommand(int& i) const {
    Command command;
    command.first = i;
    if (Terminal(i) == kora::kBegin) {
      command.block = true;
      ++i;
      ParseList(i, command);
      Expect(i, kora::kEndKeyword);
      command.width = 6 + ListWidth(command) + 4;  // "BEGIN " ... " END"
      command.last = i++;
      return command;
    }
    Expect(i, kora::kIdentifier);
    command.width = CommandName(i++).size();
    if (Terminal(i) == kora::kLeftParen) {
      command.width += 2;  // "(" and ")"
      for (;;) {
        ++i;
        if (Terminal(i) != kora::kNumber && Terminal(i) != kora::kString) throw Unexpected{};
        command.width += Text(i++).size();
        if (Terminal(i) != kora::kComma) break;
        command.width += 2;
      }
      Expect(i, kora::kRightParen);
      ++i;
    }
    command.last = i - 1;
    return command;
  }

  // Commands separated by ";", up to the END of their block; `i` is left
  // at the END.
  void ParseList(int& i, Command& block) const {
    block.list.reserve(4);
    block.separator.reserve(4);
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

  // The width of a block's commands joined by "; ".
  static std::size_t ListWidth(const Command& block) {
    std::size_t width = 0;
    for (const Command& command : block.list) width += command.width;
    return width + 2 * (block.list.size() - 1);
  }

  static int LastOfList(const Command& block) {
    const int separator = block.separator.back();
    return separator >= 0 ? separator : block.list.back().last;
  }

  void Add(const Line& line) { lines_.push_back(line); }

  void ListLines(std::size_t indent, const Command& block) {
    for (std::size_t k = 0; k < block.list.size(); ++k) {
      const Command& command = block.list[k];
      const int last = block.separator[k] >= 0 ? block.separator[k] : command.last;
      if (!command.block || indent + command.width + 1 <= kLineWidth) {
        Add(Line{.kind = Line::kCommand, .indent = indent, .command = &command, .last = last});
      } else {
        Add(Line{.kind = Line::kBegin, .indent = indent, .last = command.first});
        ListLines(indent + kIndent, command);
        Add(Line{.kind = Line::kEnd, .indent = indent, .last = last});
      }
    }
  }

  void WriteKeys(const Item& item, std::string& out) const {
    for (int t = item.first; t < item.colon; ++t) {
      if (Terminal(t) == kora::kPlus) {
        out += " + ";
      } else if (t + 1 == item.colon || Terminal(t + 1) == kora::kPlus) {
        out += KeyName(t);
      } else {
        out += KeyPart(t);
      }
    }
  }

  void WriteCommand(const Command& command, std::string& out) const {
    if (command.block) {
      out += "BEGIN ";
      WriteList(command, out);
      out += " END";
      return;
    }
    out += CommandName(command.first);
    for (int t = command.first + 1; t <= command.last; ++t) {
      const int terminal = Terminal(t);
      if (terminal == kora::kComma) {
        out += ", ";
      } else if (terminal == kora::kLeftParen || terminal == kora::kRightParen) {
        out += kora::kTerminalNames[terminal];
      } else {
        out += Text(t);
      }
    }
  }

  void WriteList(const Command& block, std::string& out) const {
    for (std::size_t k = 0; k < block.list.size(); ++k) {
      if (k != 0) out += "; ";
      WriteCommand(block.list[k], out);
    }
  }

  // The width of a line as WriteLine writes it.
  std::size_t LineWidth(const Line& line) const {
    switch (line.kind) {
      case Line::kHeader:
        return 7 + Text(line.item->first + 1).size() + 1;
      case Line::kMacroName:
        return 6 + Text(line.item->first + 1).size();
      case Line::kAssignment:
        return std::max(line.item->width, line.item->keys) + 3 +
               (line.open ? 5 : line.command->width + 1);
      case Line::kCommand:
        return line.command->width + 1;
      case Line::kBody:
        return ListWidth(*line.command) + 1;
      case Line::kBegin:
        return 5;
      case Line::kEnd:
        return 4;
    }
    return 0;
  }

  void WriteLine(const Line& line, std::string& out) const {
    switch (line.kind) {
      case Line::kHeader:
        out += "SCRIPT ";
        out += Text(line.item->first + 1);
        out += ';';
        return;
      case Line::kMacroName:
        out += "MACRO ";
        out += Text(line.item->first + 1);
        return;
      case Line::kAssignment: {
        const std::size_t start = out.size();
        WriteKeys(*line.item, out);
        out.append(line.item->width - std::min(line.item->width, out.size() - start), ' ');
        out += " : ";
        if (line.open) {
          out += "BEGIN";
        } else {
          WriteCommand(*line.command, out);
          out += ';';
        }
        return;
      }
      case Line::kCommand:
        WriteCommand(*line.command, out);
        out += ';';
        return;
      case Line::kBody:
        WriteList(*line.command, out);
        out += ';';
        return;
      case Line::kBegin:
        out += "BEGIN";
        return;
      case Line::kEnd:
        out += "END;";
        return;
    }
  }

  const kora::Outline& o_;
  std::string_view text_;
  std::vector<Item> items_;
  std::vector<Line> lines_;
  std::vector<std::uint32_t> gap_;
  std::vector<std::uint32_t> split_;
  std::vector<std::uint8_t> blank_token_;
  std::vector<std::uint8_t> blank_comment_;
  mutable std::size_t use_ = 0;  // where the last command name was found in Outline::uses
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
      // Counted first, written only when it fits.
      std::size_t line_ends = 0;
      std::string text;
      const std::size_t size = layout.Produce<false>(text, line_ends) + (crlf ? line_ends : 0);
      if (size + tail.size() > static_cast<std::size_t>(kora::kMaxScriptLength)) continue;
      text.reserve(size + tail.size());
      std::size_t written_ends = 0;
      if (layout.Produce<true>(text, written_ends) + (crlf ? line_ends : 0) != size)
        throw Unexpected{};
      if (crlf) {
        std::string wide;
        wide.reserve(size + tail.size());
        for (const char ch : text) {
          if (ch == '\n') wide += '\r';
          wide += ch;
        }
        text = std::move(wide);
      }
      if (text.size() != size) throw Unexpected{};
      text += tail;
      result.text = std::move(text);
      return result;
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

std::optional<std::vector<std::uint8_t>> CleanImage(std::string_view text) {
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = "CHECK.KRS";
  c->driver.OutputPath = "CHECK.KRB";
  c->driver.output = kora::KeepImage;
  if (kora::CompileText(*c, text) != 0 || c->diagnostics.ErrorCount != 0) return std::nullopt;
  return std::move(c->driver.image);
}

bool SameMeaning(std::string_view a, std::string_view b) {
  const auto first = CleanImage(a);
  if (!first) return false;
  const auto second = CleanImage(b);
  return second && *first == *second;
}

}  // namespace layout

// SPDX-License-Identifier: MIT
#include "analysis.h"

#include <algorithm>
#include <map>
#include <memory>

#include "common/ascii.h"
#include "format/keycodes.h"
#include "format/script_syntax.h"
#include "kora/compile.h"
#include "kora/driver.h"
#include "kora/lexer.h"
#include "kora/parser.h"

namespace lsp {

namespace {

constexpr char kNestedComment[] =
    "'/*' inside a comment: comments do not nest, the comment ends at the first '*/'.";
constexpr char kBoundFirst[] = "The key sequence is bound here first.";

// The script as the compiler reads it (carriage returns dropped, the text
// ends in front of the first byte 26), with the document offset of every
// byte and of the end.
struct ScriptMap {
  std::string text;
  // Empty when every byte is kept: then offsets are the document's.
  std::vector<std::uint32_t> origin;

  explicit ScriptMap(std::string_view document) {
    const std::size_t kept = std::min(document.find('\x1a'), document.size());
    if (document.substr(0, kept).find('\r') == std::string_view::npos) {
      text.assign(document.substr(0, kept));
      return;
    }
    text.reserve(kept);
    origin.reserve(kept + 1);
    std::uint32_t at = 0;
    for (; at < kept; ++at) {
      if (document[at] == 13) continue;
      text.push_back(document[at]);
      origin.push_back(at);
    }
    origin.push_back(at);
  }
  std::uint32_t Origin(std::uint32_t at) const {
    if (origin.empty()) return std::min<std::uint32_t>(at, static_cast<std::uint32_t>(text.size()));
    return origin[std::min<std::size_t>(at, origin.size() - 1)];
  }
  ByteRange ToDocument(kora::Span span) const {
    ByteRange range{Origin(span.start), Origin(span.end)};
    // A span's end is one past its last byte, which a dropped carriage
    // return may push away: end right behind the last byte instead.
    if (span.end > span.start && span.end <= text.size()) range.end = Origin(span.end - 1) + 1;
    return range;
  }
};

std::string_view TextOf(const ScriptMap& map, kora::Span span) {
  const std::size_t end = std::min<std::size_t>(span.end, map.text.size());
  const std::size_t start = std::min<std::size_t>(span.start, end);
  return std::string_view(map.text).substr(start, end - start);
}

struct ScriptToken {
  int terminal;
  kora::Span span;
};

// The compiler's own lexer over the text, silent; the comments it skips
// between two tokens are found in the gaps.
void Tokenize(const ScriptMap& map, std::vector<ScriptToken>& tokens,
              std::vector<kora::Span>& comments) {
  auto c = std::make_unique<kora::Compile>();
  kora::LoadScriptText(*c, map.text);
  c->parser.Reporting = false;
  const std::string_view text = map.text;
  std::uint32_t gap = 0;
  for (;;) {
    const int terminal = kora::NextTerminal(*c);
    const kora::Span span = c->lexer.CurrentToken;
    for (std::uint32_t at = gap; at + 1 < span.start && at + 1 < text.size(); ++at) {
      if (text[at] != '/' || text[at + 1] != '*') continue;
      const std::size_t close = text.find("*/", at + 2);
      const std::uint32_t end =
          close == std::string_view::npos ? span.start : static_cast<std::uint32_t>(close + 2);
      comments.push_back(kora::Span{at, end});
      at = end - 1;
    }
    gap = span.end;
    if (terminal == kora::kEof) {
      // A comment that meets the end of the text is the end's token.
      if (span.end > span.start) comments.push_back(span);
      tokens.push_back(ScriptToken{terminal, kora::Span{span.end, span.end}});
      return;
    }
    tokens.push_back(ScriptToken{terminal, span});
  }
}

// Where each line of the script text starts, lines counted as the
// compiler counts them (from 1, at every newline byte).
class LineStarts {
 public:
  explicit LineStarts(std::string_view text) : size_(static_cast<std::uint32_t>(text.size())) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
  // The text of a line, without its newline.
  kora::Span Line(int number) const {
    const std::size_t n =
        static_cast<std::size_t>(std::clamp<int>(number, 1, static_cast<int>(starts_.size()))) - 1;
    const std::uint32_t end = n + 1 < starts_.size() ? starts_[n + 1] - 1 : size_;
    return kora::Span{starts_[n], end};
  }

 private:
  std::uint32_t size_;
  std::vector<std::uint32_t> starts_;
};

// Runs one compile of the script text; the configuration image is thrown
// away.
std::vector<kora::Diagnostic> RunCompiler(const std::string& script, const std::string& file_name) {
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = file_name;
  c->driver.OutputPath = file_name;
  c->driver.output = kora::DiscardImage;
  kora::CompileText(*c, script);
  return std::move(c->diagnostics.reported);
}

// Walks the tokens the way the grammar nests them, to find the macros, the
// key assignments, the names in command positions and the numbers given
// as parameters. It never fails: after a syntax error it goes on at the
// next ";".
class StructureScan {
 public:
  StructureScan(const ScriptMap& map, const std::vector<ScriptToken>& tokens, Analysis& out)
      : map_(map), tokens_(tokens), out_(out) {}

  void Run() {
    if (Is(kora::kScript)) {
      Take();
      if (Is(kora::kIdentifier)) Take();
      if (Is(kora::kSemicolon)) Take();
    }
    while (!Is(kora::kEof)) {
      const std::size_t before = at_;
      if (Is(kora::kMacro)) {
        Macro();
      } else {
        Assignment();
      }
      if (at_ == before) Take();
    }
  }

  std::vector<kora::Span> parameter_numbers;

 private:
  bool Is(int terminal) const { return tokens_[at_].terminal == terminal; }
  // key = number | identifier | END | a character that names a key
  bool IsKey(std::size_t ahead) const {
    const ScriptToken& token = tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
    if (token.terminal == kora::kNumber || token.terminal == kora::kIdentifier ||
        token.terminal == kora::kEndKeyword) {
      return true;
    }
    const std::string_view text = TextOf(map_, token.span);
    return text.size() == 1 && kora::kKeyCharacters.find(text[0]) != std::string_view::npos;
  }
  int Peek(std::size_t ahead) const {
    return tokens_[std::min(at_ + ahead, tokens_.size() - 1)].terminal;
  }
  const ScriptToken& Take() {
    const ScriptToken& token = tokens_[at_];
    if (at_ + 1 < tokens_.size()) ++at_;
    return token;
  }
  ByteRange From(std::size_t first) const {
    const std::size_t last = at_ > first ? at_ - 1 : first;
    return map_.ToDocument(kora::Span{tokens_[first].span.start, tokens_[last].span.end});
  }

  // macro definition = MACRO command name command list [";"] END ";"
  void Macro() {
    const std::size_t first = at_;
    Take();
    MacroDefinition macro;
    if (Is(kora::kIdentifier)) {
      const ScriptToken& name = Take();
      macro.name = std::string(TextOf(map_, name.span));
      macro.name_range = map_.ToDocument(name.span);
    }
    Commands(true);
    if (Is(kora::kEndKeyword)) Take();
    if (Is(kora::kSemicolon)) Take();
    macro.whole = From(first);
    if (!macro.name.empty()) out_.macros.push_back(std::move(macro));
  }

  // key assignment = key sequence ":" command ";"
  void Assignment() {
    const std::size_t first = at_;
    KeyAssignment assignment;
    bool after_plus = false;
    while (!Is(kora::kEof) && !Is(kora::kMacro)) {
      if (Is(kora::kColon) && !(first == at_ || after_plus)) break;
      if (Is(kora::kSemicolon) && !(first == at_ || after_plus)) break;
      if (Is(kora::kPlus)) {
        Take();
        after_plus = true;
        continue;
      }
      assignment.steps.push_back(Specifier(after_plus && !assignment.steps.empty()));
      after_plus = false;
    }
    assignment.keys = From(first);
    if (Is(kora::kColon)) {
      Take();
      const std::size_t command = at_;
      Commands(false);
      assignment.command = From(command);
    }
    if (Is(kora::kSemicolon)) Take();
    assignment.whole = From(first);
    out_.assignments.push_back(std::move(assignment));
  }

  // key specifier = modifiers key, or after "+": "^" or "@" and a letter
  KeyStep Specifier(bool further) {
    const std::size_t first = at_;
    KeyStep step;
    int forms = 0;
    if (further && (Is(kora::kCaret) || Is(kora::kAt)) && IsKey(1) && Peek(1) != kora::kColon) {
      forms = Take().terminal;
    }
    std::uint8_t mask = 0;
    for (;;) {
      const int t = tokens_[at_].terminal;
      if ((t == kora::kCtrl || t == kora::kAlt || t == kora::kShift) && Peek(1) == kora::kMinus) {
        mask |= t == kora::kCtrl  ? kora::kCtrlModifier
                : t == kora::kAlt ? kora::kAltModifier
                                  : kora::kShiftModifier;
        Take();
        Take();
        continue;
      }
      break;
    }
    if (IsKey(0)) {
      const std::string_view text = TextOf(map_, Take().span);
      if (forms != 0 && text.size() == 1 &&
          kora::IsKeyLetter(static_cast<unsigned char>(text[0]))) {
        const std::uint16_t letter = static_cast<unsigned char>(text[0]) & 31;
        if (forms == kora::kCaret) step.codes.push_back(letter);
        step.codes.push_back(letter | 64);
        step.codes.push_back(letter | 96);
      } else if (const std::uint16_t code = kora::KeyCodeOfText(text, mask)) {
        step.codes.push_back(code);
      }
    } else if (at_ == first) {
      Take();  // not a key at all: the compiler has said so
    }
    step.range = From(first);
    return step;
  }

  // command list, up to the ";" that ends an assignment (outside blocks)
  // or to the END of a macro
  void Commands(bool in_macro) {
    int depth = 0;
    while (!Is(kora::kEof)) {
      if (Is(kora::kMacro) && depth == 0) return;
      if (Is(kora::kBegin)) {
        Take();
        ++depth;
      } else if (Is(kora::kEndKeyword)) {
        if (depth == 0) return;
        Take();
        --depth;
      } else if (Is(kora::kSemicolon)) {
        if (depth == 0 && !in_macro) return;
        Take();
      } else if (Is(kora::kIdentifier)) {
        const ScriptToken& name = Take();
        out_.uses.push_back(NameUse{map_.ToDocument(name.span)});
        if (Is(kora::kLeftParen)) Parameters();
      } else if (Is(kora::kColon) && depth == 0) {
        return;  // a new assignment after a missing ";"
      } else {
        Take();
      }
    }
  }

  void Parameters() {
    Take();
    while (!Is(kora::kEof) && !Is(kora::kRightParen) && !Is(kora::kSemicolon)) {
      if (Is(kora::kNumber)) parameter_numbers.push_back(tokens_[at_].span);
      Take();
    }
    if (Is(kora::kRightParen)) Take();
  }

  const ScriptMap& map_;
  const std::vector<ScriptToken>& tokens_;
  Analysis& out_;
  std::size_t at_ = 0;
};

// The value of a number parameter's text without the 16-bit cut, or -1 for
// a number the compiler refuses (a fraction or an exponent).
long long FullValue(std::string_view text) {
  constexpr long long kCap = 1LL << 40;
  long long value = 0;
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char ch = static_cast<char>(text[i] | 0x20);
      const int digit = text[i] >= '0' && text[i] <= '9' ? text[i] - '0'
                        : ch >= 'a' && ch <= 'f'         ? ch - 'a' + 10
                                                         : -1;
      if (digit < 0) break;
      value = std::min(kCap, value * 16 + digit);
    }
    return value;
  }
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(kCap, value * 10 + (text[i] - '0'));
  if (i < text.size() && (text[i] == '.' || text[i] == 'e' || text[i] == 'E')) return -1;
  return value;
}

bool Overlaps(ByteRange a, ByteRange b) { return a.start <= b.end && b.start <= a.end; }

// Two key sequences collide when one is the other or begins the other.
bool Collide(const KeyAssignment& a, const KeyAssignment& b) {
  const std::size_t n = std::min(a.steps.size(), b.steps.size());
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& x = a.steps[i].codes;
    const auto& y = b.steps[i].codes;
    if (std::none_of(x.begin(), x.end(), [&](std::uint16_t code) {
          return std::count(y.begin(), y.end(), code) != 0;
        })) {
      return false;
    }
  }
  return true;
}

// Finds the first binding a key assignment collides with. The assignments
// are in the order of the text; the ones to try are those whose first key
// shares a code with it, and an answer is kept for every later assignment
// with the same keys, so a script of many redefinitions stays fast.
class EarlierBinding {
 public:
  explicit EarlierBinding(const std::vector<KeyAssignment>& all) : all_(all) {}
  // The assignment a finding lies in, then the first earlier one that it
  // collides with; none when there is none.
  const KeyAssignment* For(ByteRange finding) {
    const auto after = std::upper_bound(
        all_.begin(), all_.end(), finding.start,
        [](std::uint32_t at, const KeyAssignment& a) { return at < a.whole.start; });
    if (after == all_.begin()) return nullptr;
    const std::size_t here = static_cast<std::size_t>(after - all_.begin()) - 1;
    if (!Overlaps(all_[here].whole, finding) || all_[here].steps.empty()) return nullptr;
    if (by_first_.empty()) {  // built at the first redefinition
      for (std::size_t i = 0; i < all_.size(); ++i) {
        if (all_[i].steps.empty()) continue;
        for (std::uint16_t code : all_[i].steps[0].codes) by_first_[code].push_back(i);
      }
    }
    const std::vector<std::uint16_t> path = Path(all_[here]);
    if (const auto known = first_.find(path); known != first_.end() && known->second < here)
      return &all_[known->second];
    std::vector<std::size_t> candidates;
    for (std::uint16_t code : all_[here].steps[0].codes) {
      const auto& list = by_first_[code];
      candidates.insert(candidates.end(), list.begin(),
                        std::lower_bound(list.begin(), list.end(), here));
    }
    std::sort(candidates.begin(), candidates.end());
    for (std::size_t i : candidates) {
      if (Collide(all_[i], all_[here])) {
        first_[path] = i;
        return &all_[i];
      }
    }
    return nullptr;
  }

 private:
  // The codes of every step, each step ended by 0 (no key has code 0).
  static std::vector<std::uint16_t> Path(const KeyAssignment& a) {
    std::vector<std::uint16_t> path;
    for (const KeyStep& step : a.steps) {
      path.insert(path.end(), step.codes.begin(), step.codes.end());
      path.push_back(0);
    }
    return path;
  }

  const std::vector<KeyAssignment>& all_;
  std::map<std::uint16_t, std::vector<std::size_t>> by_first_;
  std::map<std::vector<std::uint16_t>, std::size_t> first_;
};

// Adds what the compiler knows but does not print: the earlier binding of a
// redefined key, the text of an invalid key.
void Enrich(Finding& finding, EarlierBinding& earlier, std::string_view document) {
  if (finding.message == kora::kKeyRedefinition) {
    if (const KeyAssignment* first = earlier.For(finding.range))
      finding.related.push_back(Related{first->keys, kBoundFirst});
  } else if (finding.message == kora::kInvalidKey && finding.range.end > finding.range.start) {
    const std::string_view key =
        document.substr(finding.range.start, finding.range.end - finding.range.start);
    finding.message = std::string(kora::kInvalidKey) + " '" + std::string(key) + "' names no key.";
  }
}

}  // namespace

static_assert(kTokenIdentifier == kora::kIdentifier && kTokenString == kora::kString &&
              kTokenEof == kora::kEof && kTokenScript == kora::kScript &&
              kTokenSemicolon == kora::kSemicolon && kTokenColon == kora::kColon &&
              kTokenPlus == kora::kPlus && kTokenCaret == kora::kCaret && kTokenAt == kora::kAt &&
              kTokenEnd == kora::kEndKeyword && kTokenLeftParen == kora::kLeftParen &&
              kTokenComma == kora::kComma && kTokenMinus == kora::kMinus &&
              kTokenCtrl == kora::kCtrl && kTokenAlt == kora::kAlt && kTokenShift == kora::kShift &&
              kTokenBegin == kora::kBegin && kTokenMacro == kora::kMacro);

const std::vector<BuiltinCommand>& BuiltinCommands() {
  static const std::vector<BuiltinCommand> commands = [] {
    std::vector<BuiltinCommand> all;
    for (std::size_t row = 0; row < kora::kCommandTable.size(); ++row) {
      const kora::CommandRow& command = kora::kCommandTable[row];
      all.push_back(BuiltinCommand{command.name, static_cast<int>(row),
                                   command.kind == kora::SymbolKind::EnvironmentCommand});
    }
    return all;
  }();
  return commands;
}

const BuiltinCommand* FindBuiltin(std::string_view name) {
  for (const BuiltinCommand& command : BuiltinCommands()) {
    if (SameName(command.name, name)) return &command;
  }
  return nullptr;
}

const std::vector<std::string>& KeyNames() {
  static const std::vector<std::string> names = kora::KeyNameWords();
  return names;
}

bool SameName(std::string_view a, std::string_view b) { return common::SameIgnoringCase(a, b); }

Analysis Analyze(std::string_view document, const std::string& file_name) {
  Analysis analysis;
  if (document.size() > static_cast<std::size_t>(kora::kMaxScriptLength)) {
    // The compiler's own stop, without its line end.
    std::string message = kora::kTooLarge;
    message.pop_back();
    message.replace(message.find("%s"), 2, file_name);
    analysis.findings.push_back(Finding{ByteRange{0, 0}, Severity::kError, message, {}});
    return analysis;
  }
  const ScriptMap map(document);
  if (map.text.empty()) {
    // Nothing to compile: an empty script is accepted without a word.
    analysis.tokens.push_back(Token{kTokenEof, ByteRange{0, 0}});
    return analysis;
  }
  std::vector<ScriptToken> tokens;
  std::vector<kora::Span> comments;
  Tokenize(map, tokens, comments);
  for (const ScriptToken& token : tokens)
    analysis.tokens.push_back(Token{token.terminal, map.ToDocument(token.span)});
  for (const kora::Span& comment : comments) analysis.comments.push_back(map.ToDocument(comment));

  StructureScan scan(map, tokens, analysis);
  scan.Run();

  std::unique_ptr<LineStarts> lines;  // only for a message without a span
  EarlierBinding earlier(analysis.assignments);
  for (const kora::Diagnostic& message : RunCompiler(map.text, file_name)) {
    Finding finding;
    finding.message = message.message;
    if (!message.has_span && lines == nullptr) lines = std::make_unique<LineStarts>(map.text);
    finding.range =
        message.has_span ? map.ToDocument(message.span) : map.ToDocument(lines->Line(message.line));
    Enrich(finding, earlier, document);
    analysis.findings.push_back(std::move(finding));
  }

  // Warnings the command line never prints.
  for (const kora::Span& comment : comments) {
    const std::string_view text = TextOf(map, comment);
    for (std::size_t at = text.find("/*", 2); at != std::string_view::npos;
         at = text.find("/*", at + 2)) {
      const kora::Span inner{comment.start + static_cast<std::uint32_t>(at),
                             comment.start + static_cast<std::uint32_t>(at) + 2};
      analysis.findings.push_back(
          Finding{map.ToDocument(inner),
                  Severity::kWarning,
                  kNestedComment,
                  {Related{map.ToDocument(kora::Span{comment.start, comment.start + 2}),
                           "The comment begins here."}}});
    }
  }
  for (const kora::Span& number : scan.parameter_numbers) {
    const std::string_view text = TextOf(map, number);
    const long long value = FullValue(text);
    if (value <= 0xFFFF) continue;
    analysis.findings.push_back(Finding{map.ToDocument(number),
                                        Severity::kWarning,
                                        "The number " + std::string(text) +
                                            " does not fit in 16 bits: the command gets " +
                                            std::to_string(value & 0xFFFF) + ".",
                                        {}});
  }
  return analysis;
}

}  // namespace lsp

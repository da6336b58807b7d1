// SPDX-License-Identifier: MIT
#include "analysis.h"

#include <algorithm>
#include <map>
#include <memory>
#include <span>

#include "common/ascii.h"
#include "format/keycodes.h"
#include "kora/compile.h"
#include "kora/driver.h"

namespace lsp {

namespace {

constexpr char kNestedComment[] =
    "'/*' inside a comment: comments do not nest, the comment ends at the first '*/'.";
constexpr char kBoundFirst[] = "The key sequence is bound here first.";

// The script as the compiler reads it (carriage returns dropped, the text
// ends in front of the first byte 26), with the document offset of every
// byte and of the end.
struct ScriptMap {
  std::string_view text;
  std::string kept_bytes;  // the text when carriage returns were dropped
  // Empty when every byte is kept: then offsets are the document's.
  std::vector<std::uint32_t> origin;

  explicit ScriptMap(std::string_view document) {
    const std::size_t kept = std::min(document.find('\x1a'), document.size());
    if (document.substr(0, kept).find('\r') == std::string_view::npos) {
      text = document.substr(0, kept);
      return;
    }
    kept_bytes.reserve(kept);
    origin.reserve(kept + 1);
    std::uint32_t at = 0;
    for (; at < kept; ++at) {
      if (document[at] == 13) continue;
      kept_bytes.push_back(document[at]);
      origin.push_back(at);
    }
    origin.push_back(at);
    text = kept_bytes;
  }
  ScriptMap(const ScriptMap&) = delete;
  ScriptMap& operator=(const ScriptMap&) = delete;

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

// Runs one compile of the script text, recording its outline; the
// configuration image is thrown away.
std::vector<kora::Diagnostic> RunCompiler(std::string_view script, const std::string& file_name,
                                          Outline& outline) {
  auto c = std::make_unique<kora::Compile>();
  c->driver.InputPath = file_name;
  c->driver.OutputPath = file_name;
  c->driver.output = kora::DiscardImage;
  c->outline = &outline;
  // Room for what a script of this size holds, so the recording seldom
  // moves its lists.
  outline.tokens.reserve(script.size() / 4 + 16);
  outline.uses.reserve(script.size() / 24 + 16);
  outline.steps.reserve(script.size() / 64 + 16);
  outline.assignments.reserve(script.size() / 96 + 16);
  outline.macros.reserve(script.size() / 96 + 16);
  kora::CompileText(*c, script);
  outline.progress = kora::OutlineProgress{};
  return std::move(c->diagnostics.reported);
}

// Puts every span of the outline in document offsets.
void ToDocument(const ScriptMap& map, Outline& o) {
  if (map.origin.empty()) return;
  const auto move = [&](kora::Span& span) { span = map.ToDocument(span); };
  for (auto& token : o.tokens) move(token.span);
  for (auto& comment : o.comments) move(comment);
  for (auto& repair : o.repairs) move(repair.token);
  for (auto& macro : o.macros) {
    move(macro.name);
    move(macro.body);
    move(macro.whole);
  }
  for (auto& use : o.uses) move(use.name);
  for (auto& step : o.steps) move(step.span);
  for (auto& assignment : o.assignments) {
    move(assignment.keys);
    move(assignment.commands);
    move(assignment.whole);
  }
}

// The number tokens given as a command's parameters: after its "(" or a
// "," (in a key sequence a key follows a "+" or a modifier's "-").
std::vector<kora::Span> ParameterNumbers(const Outline& o) {
  std::vector<kora::Span> numbers;
  for (std::size_t i = 1; i < o.tokens.size(); ++i) {
    const int before = o.tokens[i - 1].terminal;
    if (o.tokens[i].terminal == kora::kNumber && o.tokens[i].origin == kora::TokenOrigin::kRead &&
        (before == kora::kLeftParen || before == kora::kComma))
      numbers.push_back(o.tokens[i].span);
  }
  return numbers;
}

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

// Finds the binding a refused key assignment collides with: the first
// earlier assignment in effect whose sequence is the refused one's or
// begins it, or that the refused one begins. The assignments are in the
// order of the text; the ones to try are those whose first key shares a
// code with it, and an answer is kept for every later assignment with the
// same keys, so a script of many redefinitions stays fast.
class EarlierBinding {
 public:
  explicit EarlierBinding(const Outline& outline)
      : all_(outline.assignments), steps_(outline.steps) {}
  // The assignment a finding lies in, then the first earlier one that it
  // collides with; none when there is none.
  const kora::OutlineAssignment* For(ByteRange finding) {
    const auto after = std::upper_bound(
        all_.begin(), all_.end(), finding.start,
        [](std::uint32_t at, const kora::OutlineAssignment& a) { return at < a.whole.start; });
    if (after == all_.begin()) return nullptr;
    const std::size_t here = static_cast<std::size_t>(after - all_.begin()) - 1;
    if (!Overlaps(all_[here].whole, finding) || all_[here].step_count == 0) return nullptr;
    if (by_first_.empty()) {  // built at the first redefinition
      for (std::size_t i = 0; i < all_.size(); ++i) {
        if (all_[i].step_count == 0 || !all_[i].in_effect) continue;
        for (std::uint16_t code : Codes(all_[i], 0)) by_first_[code].push_back(i);
      }
    }
    const std::vector<std::uint16_t> path = Path(all_[here]);
    if (const auto known = first_.find(path); known != first_.end() && known->second < here)
      return &all_[known->second];
    std::vector<std::size_t> candidates;
    for (std::uint16_t code : Codes(all_[here], 0)) {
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
  std::span<const std::uint16_t> Codes(const kora::OutlineAssignment& a, std::size_t step) const {
    const kora::OutlineKeyStep& s = steps_[a.first_step + step];
    return std::span<const std::uint16_t>(s.codes, s.code_count);
  }
  // Two key sequences collide when one is the other or begins the other.
  bool Collide(const kora::OutlineAssignment& a, const kora::OutlineAssignment& b) const {
    const std::size_t n = std::min(a.step_count, b.step_count);
    for (std::size_t i = 0; i < n; ++i) {
      const auto x = Codes(a, i);
      const auto y = Codes(b, i);
      if (std::none_of(x.begin(), x.end(), [&](std::uint16_t code) {
            return std::count(y.begin(), y.end(), code) != 0;
          })) {
        return false;
      }
    }
    return n != 0;
  }
  // The codes of every step, each step ended by 0 (no key has code 0).
  std::vector<std::uint16_t> Path(const kora::OutlineAssignment& a) const {
    std::vector<std::uint16_t> path;
    for (std::size_t i = 0; i < a.step_count; ++i) {
      const auto codes = Codes(a, i);
      path.insert(path.end(), codes.begin(), codes.end());
      path.push_back(0);
    }
    return path;
  }

  const std::vector<kora::OutlineAssignment>& all_;
  const std::vector<kora::OutlineKeyStep>& steps_;
  std::map<std::uint16_t, std::vector<std::size_t>> by_first_;
  std::map<std::vector<std::uint16_t>, std::size_t> first_;
};

// Adds what the compiler knows but does not print: the earlier binding of a
// redefined key, the text of an invalid key.
void Enrich(Finding& finding, EarlierBinding& earlier, std::string_view document) {
  if (finding.message == kora::kKeyRedefinition) {
    if (const kora::OutlineAssignment* first = earlier.For(finding.range))
      finding.related.push_back(Related{first->keys, kBoundFirst});
  } else if (finding.message == kora::kInvalidKey && finding.range.end > finding.range.start) {
    const std::string_view key =
        document.substr(finding.range.start, finding.range.end - finding.range.start);
    finding.message = std::string(kora::kInvalidKey) + " '" + std::string(key) + "' names no key.";
  }
}

}  // namespace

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
    analysis.outline.tokens.push_back(kora::OutlineToken{kora::kEof, ByteRange{0, 0}});
    return analysis;
  }
  Outline& outline = analysis.outline;
  const std::vector<kora::Diagnostic> reported = RunCompiler(map.text, file_name, outline);
  ToDocument(map, outline);

  std::unique_ptr<LineStarts> lines;  // only for a message without a span
  EarlierBinding earlier(outline);
  analysis.findings.reserve(reported.size());
  for (const kora::Diagnostic& message : reported) {
    Finding finding;
    finding.message = message.message;
    if (!message.has_span && lines == nullptr) lines = std::make_unique<LineStarts>(map.text);
    finding.range =
        message.has_span ? map.ToDocument(message.span) : map.ToDocument(lines->Line(message.line));
    Enrich(finding, earlier, document);
    analysis.findings.push_back(std::move(finding));
  }

  // Warnings the command line never prints.
  for (const kora::Span& comment : outline.comments) {
    const std::string_view text = document.substr(comment.start, comment.end - comment.start);
    for (std::size_t at = text.find("/*", 2); at != std::string_view::npos;
         at = text.find("/*", at + 2)) {
      const ByteRange inner{comment.start + static_cast<std::uint32_t>(at),
                            comment.start + static_cast<std::uint32_t>(at) + 2};
      analysis.findings.push_back(
          Finding{inner,
                  Severity::kWarning,
                  kNestedComment,
                  {Related{ByteRange{comment.start, comment.start + 2}, "The comment begins here."}}});
    }
  }
  for (const kora::Span& number : ParameterNumbers(outline)) {
    const std::string_view text = document.substr(number.start, number.end - number.start);
    const long long value = FullValue(text);
    if (value <= 0xFFFF) continue;
    analysis.findings.push_back(Finding{number,
                                        Severity::kWarning,
                                        "The number " + std::string(text) +
                                            " does not fit in 16 bits: the command gets " +
                                            std::to_string(value & 0xFFFF) + ".",
                                        {}});
  }
  return analysis;
}

}  // namespace lsp

// SPDX-License-Identifier: MIT
// The answers that walk the whole outline: folding ranges, semantic
// tokens and the highlights of a macro or key.
#include <algorithm>
#include <span>

#include "queries.h"

namespace lsp {

using nlohmann::json;

namespace {

// The semantic token types and modifiers, in the legend's order.
enum TokenType : int {
  // Values start at 0 and are sent to the client as they stand. Each one is an index into
  // kTypeNames, so a new type needs its name at the same place there.
  kKeyword,
  kEditorCommand,
  kEnvironmentCommand,
  kMacroName,
  kUndefinedName,
  kKeyName,
  kModifierWord,
  kStringLiteral,
  kNumberLiteral,
  kCommentText,
  kOperatorSign,
  // Not a type but the number of types. It has to stay last for the size check below to mean
  // anything.
  kTypeCount,
};
// Editor commands are announced as "function" and environment commands as "method", so that a
// client's theme can colour the two kinds of built-in differently.
constexpr const char* kTypeNames[] = {"keyword", "function", "method",  "macro",
                                      "variable", "enumMember", "modifier", "string",
                                      "number",  "comment",  "operator"};
// Catches a missing or surplus name at compile time, but not two names in the wrong order.
static_assert(std::size(kTypeNames) == kTypeCount);
// Bit n stands for entry n of tokenModifiers in the legend: 1 is bit 0, "declaration".
constexpr int kDeclaration = 1;      // modifier bit: a macro's definition
// Bit 1, so the second modifier name of the legend. Bits can be combined by OR, unlike the types.
constexpr int kDefaultLibrary = 2;   // modifier bit: a built-in command

// FoldingRange kinds.
constexpr const char kFoldComment[] = "comment";
constexpr const char kFoldRegion[] = "region";

// A piece of text with its colour. The span is a pair of byte offsets whose end is exclusive, and
// it may run over several lines until TokenWriter splits it.
struct Classified {
  ByteRange span;
  int type;
  int modifiers;
};

// What a token of the outline is, by where it stands: the merges keep a
// cursor in each list (all in the order of the text).
class Classifier {
 public:
  explicit Classifier(const Outline& o) : o_(o) {}

  // Tokens must be passed in the order of the text, because the cursors move forward and are not
  // reset; a second walk needs a new Classifier. On false, the type in `out` is still -1 and must
  // not be written.
  bool Classify(const kora::OutlineToken& token, Classified& out) {
    out = Classified{token.span, -1, 0};
    // An inserted or empty token has no characters to colour. Leaving before the cursors move
    // loses nothing, as the next real token catches them up.
    if (token.origin == kora::TokenOrigin::kInserted || token.span.end == token.span.start)
      return false;
    // Entries that end at or before this token can't match it or a later one, so they are passed
    // for good. With a name at 4 to 9, a token at 4 keeps the cursor there and a token at 9 moves
    // it on.
    const std::uint32_t at = token.span.start;
    while (use_ < o_.uses.size() && o_.uses[use_].name.end <= at) ++use_;
    while (macro_ < o_.macros.size() && o_.macros[macro_].name.end <= at) ++macro_;
    // The keys of an assignment can hold several tokens, so this cursor rests on one entry until
    // the tokens have left its keys.
    while (assignment_ < o_.assignments.size() && o_.assignments[assignment_].keys.end <= at)
      ++assignment_;
    // A name matches by its exact start, whereas keys match by range. Names are tested first, so a
    // token that is a use is coloured by what it refers to and not by its terminal.
    if (use_ < o_.uses.size() && o_.uses[use_].name.start == at) {
      switch (o_.uses[use_].target) {
        case kora::UseTarget::kEditorCommand:
          out.type = kEditorCommand;
          out.modifiers = kDefaultLibrary;
          break;
        case kora::UseTarget::kEnvironmentCommand:
          out.type = kEnvironmentCommand;
          out.modifiers = kDefaultLibrary;
          break;
        case kora::UseTarget::kMacro:
          out.type = kMacroName;
          break;
        case kora::UseTarget::kUndefined:
          out.type = kUndefinedName;
          break;
      }
      // A target outside the four cases would leave the type at -1 and still report true, so a new
      // UseTarget needs its own case above.
      return true;
    }
    if (macro_ < o_.macros.size() && o_.macros[macro_].name.start == at) {
      out.type = kMacroName;
      out.modifiers = kDeclaration;
      return true;
    }
    const int t = token.terminal;
    // The loop above left an entry that ends after `at`, so start <= at proves that the token lies
    // inside the keys.
    if (assignment_ < o_.assignments.size() && o_.assignments[assignment_].keys.start <= at) {
      // Inside the keys the place outweighs the terminal: a digit or the END keyword there names a
      // key and is not coloured as a number or keyword.
      out.type = t == kora::kCtrl || t == kora::kAlt || t == kora::kShift ? kModifierWord
                 : t == kora::kPlus || t == kora::kMinus || t == kora::kCaret || t == kora::kAt
                     ? kOperatorSign
                     : kKeyName;
      return true;
    }
    switch (t) {
      case kora::kScript:
      case kora::kEndKeyword:
      case kora::kBegin:
      case kora::kMacro:
        out.type = kKeyword;
        return true;
      case kora::kString:
        out.type = kStringLiteral;
        return true;
      case kora::kNumber:
        out.type = kNumberLiteral;
        return true;
      // An identifier that is neither a used nor a defined name gets no colour, and the end of the
      // file has no text.
      case kora::kIdentifier:
      case kora::kEof:
        return false;
      // Reached by the remaining terminals outside an assignment's keys; they are coloured as
      // operators.
      default:
        out.type = kOperatorSign;
        return true;
    }
  }

 private:
  const Outline& o_;
  std::size_t use_ = 0;
  std::size_t macro_ = 0;
  std::size_t assignment_ = 0;
};

// Appends the semantic tokens of a span, one on each line it covers.
class TokenWriter {
 public:
  explicit TokenWriter(const Document& document) : document_(document) {}

  // Writes five numbers for a piece: line distance, start, length, type and modifiers. The
  // distances are unsigned and count from the piece written before, so spans must come in the
  // order of the text and must not overlap.
  void Add(const Classified& c) {
    const LineIndex& lines = document_.lines;
    Position from = lines.PositionOf(c.span.start);
    const Position to = lines.PositionOf(c.span.end);
    while (from.line <= to.line) {
      const std::uint32_t end_units =
          from.line == to.line ? to.character
                               : lines.PositionOf(LineEndOffset(from.line)).character;
      // A blank line inside a long comment gives no piece. The remembered position then stays as
      // it was, so the next distance still counts from the last piece really written.
      if (end_units > from.character) {
        data_.push_back(from.line - line_);
        data_.push_back(from.line == line_ ? from.character - character_ : from.character);
        data_.push_back(end_units - from.character);
        data_.push_back(static_cast<std::uint32_t>(c.type));
        data_.push_back(static_cast<std::uint32_t>(c.modifiers));
        line_ = from.line;
        character_ = from.character;
      }
      if (from.line == to.line) break;
      from = Position{from.line + 1, 0};
    }
  }
  std::vector<std::uint32_t>& Data() { return data_; }

 private:
  // The offset where a line's text ends, before its break.
  std::uint32_t LineEndOffset(std::uint32_t line) const {
    // Starts from the beginning of the next line and steps back over "\n" and then "\r", in that
    // order, so that both "\r\n" and a lone "\n" are left out of the token's length. Add asks this
    // just for lines before a span's last one, so a next line exists.
    std::uint32_t end = document_.lines.OffsetOf(Position{line + 1, 0});
    const std::string& text = document_.text;
    if (end > 0 && end <= text.size() && text[end - 1] == '\n') --end;
    if (end > 0 && end <= text.size() && text[end - 1] == '\r') --end;
    return end;
  }

  const Document& document_;
  std::vector<std::uint32_t> data_;
  // Line and character where the last written piece began, the base of the next distances. Zero at
  // first, so the first piece counts from the start of the document.
  std::uint32_t line_ = 0;
  std::uint32_t character_ = 0;
};

json Fold(const LineIndex& lines, ByteRange range, const char* kind) {
  const std::uint32_t first = lines.PositionOf(range.start).line;
  const std::uint32_t last = lines.PositionOf(range.end).line;
  if (last <= first) return nullptr;
  return json{{"startLine", first}, {"endLine", last}, {"kind", kind}};
}

// True if both assignments have a step numbered `step` and agree on it and on the steps before it.
// The length test comes first because it keeps the indexes below within each assignment's own
// steps.
bool SameSequenceUpTo(const Outline& o, const kora::OutlineAssignment& a,
                      const kora::OutlineAssignment& b, std::size_t step) {
  if (a.step_count <= step || b.step_count <= step) return false;
  for (std::size_t i = 0; i <= step; ++i) {
    const kora::OutlineKeyStep& x = o.steps[a.first_step + i];
    const kora::OutlineKeyStep& y = o.steps[b.first_step + i];
    const std::span<const std::uint16_t> xs(x.codes, x.code_count);
    const std::span<const std::uint16_t> ys(y.codes, y.code_count);
    // A step can stand for several codes, and one code in common is enough. Steps with the codes
    // {1, 2} and {2, 3} match; a step without codes matches nothing, not even itself.
    if (std::none_of(xs.begin(), xs.end(), [&](std::uint16_t code) {
          return std::count(ys.begin(), ys.end(), code) != 0;
        }))
      return false;
  }
  return true;
}

// DocumentHighlightKind values.
constexpr int kHighlightRead = 2;
constexpr int kHighlightWrite = 3;

json Highlight(const LineIndex& lines, ByteRange range, int kind) {
  return json{{"range", ToRange(lines, range.start, range.end)}, {"kind", kind}};
}

}  // namespace

// The folds come out by kind: macros, then BEGIN blocks in the order in which they close, then
// comments. They are not sorted by line.
json FoldingRanges(const Document& document) {
  const Outline& o = document.analysis->outline;
  const LineIndex& lines = document.lines;
  json folds = json::array();
  const auto add = [&](ByteRange range, const char* kind) {
    json fold = Fold(lines, range, kind);
    if (!fold.is_null()) folds.push_back(std::move(fold));
  };
  for (const kora::OutlineMacro& macro : o.macros) add(macro.whole, kFoldRegion);
  // BEGIN ... END: the END that closes an open BEGIN (an END with none
  // open ends a macro or is a key).
  std::vector<std::uint32_t> open;
  // The stack pairs an END with the innermost open BEGIN, so for BEGIN BEGIN END END the inner
  // block is added first. A BEGIN left open at the end gives no fold.
  for (const kora::OutlineToken& token : o.tokens) {
    if (token.terminal == kora::kBegin) open.push_back(token.span.start);
    if (token.terminal == kora::kEndKeyword && !open.empty()) {
      add(ByteRange{open.back(), token.span.end}, kFoldRegion);
      open.pop_back();
    }
  }
  // Comments one after another on following lines fold as one.
  for (std::size_t i = 0; i < o.comments.size();) {
    ByteRange run = o.comments[i];
    std::size_t j = i + 1;
    while (j < o.comments.size() &&
           lines.PositionOf(o.comments[j].start).line <= lines.PositionOf(run.end).line + 1 &&
           std::all_of(document.text.begin() + run.end, document.text.begin() + o.comments[j].start,
                       [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; })) {
      run.end = o.comments[j++].end;
    }
    add(run, kFoldComment);
    // Goes on after the joined comments, so a comment belongs to exactly one run.
    i = j;
  }
  return folds;
}

// Clients decode the numbers of SemanticTokens by position in these two lists, so the order here
// is part of the answer's meaning.
json SemanticTokensLegend() {
  return json{{"tokenTypes", kTypeNames}, {"tokenModifiers", {"declaration", "defaultLibrary"}}};
}

json SemanticTokens(const Document& document) {
  const Outline& o = document.analysis->outline;
  Classifier classifier(o);
  TokenWriter writer(document);
  std::size_t comment = 0;
  Classified c;
  for (const kora::OutlineToken& token : o.tokens) {
    // Merges the comments into the tokens by start offset, because TokenWriter needs its spans in
    // the order of the text. This runs for tokens that get no colour too.
    while (comment < o.comments.size() && o.comments[comment].start < token.span.start)
      writer.Add(Classified{o.comments[comment++], kCommentText, 0});
    // Tested after the comments before the end have been written; comments left over are written
    // after the loop.
    if (token.terminal == kora::kEof) break;
    if (classifier.Classify(token, c)) writer.Add(c);
  }
  while (comment < o.comments.size()) writer.Add(Classified{o.comments[comment++], kCommentText, 0});
  return json{{"data", std::move(writer.Data())}};
}

json DocumentHighlights(const Document& document, Position position) {
  const Outline& o = document.analysis->outline;
  const LineIndex& lines = document.lines;
  const std::uint32_t offset = lines.OffsetOf(position);
  json highlights = json::array();
  // Tried first: a macro is marked at its definition and uses, wherever among them the cursor is.
  if (const kora::OutlineMacro* macro = MacroAt(o, offset)) {
    highlights.push_back(Highlight(lines, macro->name, kHighlightWrite));
    // A use refers to its macro by index, so the pointer, which must point into o.macros, is
    // turned back into one.
    const std::size_t index = static_cast<std::size_t>(macro - o.macros.data());
    for (const kora::OutlineUse& use : o.uses) {
      if (use.target == kora::UseTarget::kMacro && use.index == index)
        highlights.push_back(Highlight(lines, use.name, kHighlightRead));
    }
    return highlights;
  }
  // Any other used name gets an empty answer instead of being looked up as a key.
  if (UseAt(o, offset) != nullptr) return highlights;
  // A key: the same key after the same prefix, in every assignment.
  for (const kora::OutlineAssignment& a : o.assignments) {
    if (!Contains(a.keys, offset)) continue;
    for (std::size_t s = 0; s < a.step_count; ++s) {
      const ByteRange step = o.steps[a.first_step + s].span;
      // A step without text can't be what the cursor is on.
      if (!Contains(step, offset) || step.end == step.start) continue;
      for (const kora::OutlineAssignment& other : o.assignments) {
        // The assignment under the cursor is compared with itself as well, so its own key is
        // normally marked too. A match counts as a write if this step ends an assignment that is
        // in effect; as a prefix of a longer sequence, or in an assignment without effect, it is a
        // read.
        if (SameSequenceUpTo(o, a, other, s))
          highlights.push_back(Highlight(
              lines, o.steps[other.first_step + s].span,
              s + 1 == other.step_count && other.in_effect ? kHighlightWrite : kHighlightRead));
      }
      // The first step that contains the cursor decides, even if it found no highlights.
      return highlights;
    }
  }
  return highlights;
}

}  // namespace lsp

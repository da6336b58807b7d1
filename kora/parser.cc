// SPDX-License-Identifier: MIT
#include "parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "actions.h"
#include "compile.h"
#include "diagnostics.h"
#include "grammar.h"
#include "lexer.h"
#include "outline.h"
#include "repair.h"

namespace kora {

namespace {

// Runs the actions of the reductions logged since the last shift, oldest
// first; each message they return is one error at the shifted token.
// `kRecord`: the compile records its outline (the parse is chosen once, so
// a compile that records nothing checks nothing for it).
template <bool kRecord>
void RunLoggedActions(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  // Entry 0 is never used: the log counts from 1, so log_end is both the last index and the number
  // of entries.
  for (int i = 1; i <= p.log_end; ++i) {
    int action = t.RuleAction[p.ReductionLog[i].rule];
    // A negative action number marks a rule that has nothing to run.
    if (action < 0) continue;
    if (p.trace != nullptr) {
      const auto& text = c.lexer.ScriptText;
      p.trace->emplace_back(action, std::string(text.begin() + p.ShiftedToken.start,
                                                text.begin() + p.ShiftedToken.end));
    }
    const char* message = kActionTable[action](c);
    if (message != nullptr) ReportActionMessage(c, message, p.ShiftedToken);
    if constexpr (kRecord) NoteAction(c, action, message);
  }
}

// Shifts the look-ahead when the state allows it, first running the actions
// of the reductions logged since the last shift.
template <bool kRecord>
[[gnu::always_inline]] inline bool TryShift(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  const int target =
      t.shift_on[static_cast<std::size_t>(p.CurrentState * kTerminalCount + p.Lookahead)];
  // Nothing has changed yet at this point, so the caller can go on to try a reduction with the
  // same look-ahead.
  if (target < 0) return false;
  // This must come before ShiftedToken is overwritten: the actions read the text of the token
  // shifted last, not of the one about to be shifted. During trials the log is dropped without
  // running anything.
  if (p.Reporting && p.log_end != 0) RunLoggedActions<kRecord>(c);
  p.ShiftedToken = c.lexer.CurrentToken;
  p.log_end = 0;
  if constexpr (kRecord) {
    if (p.Reporting) NoteShift(*c.outline, p.Lookahead, p.ShiftedToken);
  }
  if (p.top == kStackLimit) ParserStackOverflow(c);
  p.ParseStack[++p.top] = p.CurrentState;
  p.CurrentState = target;
  return true;
}

// Reduces by the state's default rule, logging the reduction.
[[gnu::always_inline]] inline bool TryReduce(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  // PendingRule outlives a failed call, and the callers read it: 0 means the text is accepted, a
  // negative value means a syntax error.
  p.PendingRule = t.DefaultReduction[p.CurrentState];
  if (p.PendingRule <= 0) return false;
  int rule = p.PendingRule;
  if (p.top == kStackLimit) ParserStackOverflow(c);
  // The current state is kept outside the stack, so it is pushed first and then the rule's length
  // comes off. With top 5 and length 2, slot 6 takes the state, top ends at 4 and the goto starts
  // from slot 4. With length 0 it starts from the state just pushed. The overwritten slot goes
  // into the log so that the reduction can be undone.
  ++p.top;
  p.ReductionLog[++p.log_end] = Parser::LogEntry{rule, p.ParseStack[p.top]};
  p.ParseStack[p.top] = p.CurrentState;
  p.top -= t.RuleLength[rule];
  const int from = p.ParseStack[p.top];
  p.CurrentState = t.goto_on[static_cast<std::size_t>(from * kNonterminalCount + t.RuleLhs[rule])];
  return true;
}

}  // namespace

std::string_view ShiftedText(const Compile& c) {
  const auto& text = c.lexer.ScriptText;
  // Both ends are clamped, so a span past the text gives an empty view. The view points into
  // ScriptText and lasts only as long as that buffer stays unchanged.
  std::size_t end = std::min<std::size_t>(c.parser.ShiftedToken.end, text.size());
  std::size_t start = std::min<std::size_t>(c.parser.ShiftedToken.start, end);
  return std::string_view(reinterpret_cast<const char*>(text.data()) + start, end - start);
}

void ReadLookahead(Compile& c) { c.parser.Lookahead = NextTerminal(c); }

void UndoLoggedReductions(Compile& c, void (*visit)(Compile&, int state)) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  if (p.log_end == 0) return;
  int state = p.CurrentState;
  // Top is held one slot too high during the loop, which matches the push each reduction began
  // with. Undoing the length 2 example from top 4 goes to 5, then to 6, where the old state lies;
  // the last decrement gives 5 again.
  ++p.top;
  for (int i = p.log_end; i >= 1; --i) {
    const Parser::LogEntry& entry = p.ReductionLog[i];
    p.top += t.RuleLength[entry.rule] - 1;
    state = p.ParseStack[p.top];
    visit(c, state);
    p.ParseStack[p.top] = entry.saved_slot;
  }
  --p.top;
  p.CurrentState = state;
}

void RestoreParser(Parser& p, int state, int top, const int* stack) {
  p.CurrentState = state;
  p.top = top;
  // Slot `top` is in use too, hence the one added.
  std::memcpy(p.ParseStack, stack, static_cast<std::size_t>(top + 1) * sizeof *stack);
}

int TrialShifts(Compile& c, int limit) {
  int count = 0;
  for (;;) {
    if (TryShift<false>(c)) {
      ReadLookahead(c);
      if (++count == limit) return count;
    } else if (!TryReduce(c)) {
      // Acceptance counts as one more shift, so two shifts and then acceptance score 3, while two
      // shifts and then an error score 2.
      return c.parser.PendingRule == 0 ? count + 1 : count;
    }
  }
}

namespace {

template <bool kRecord>
int Parse(Compile& c) {
  Parser& p = c.parser;
  p.CurrentState = 0;
  p.Reporting = true;
  p.log_end = 0;
  p.top = 0;
  ReadLookahead(c);
  for (;;) {
    if (TryShift<kRecord>(c)) {
      ReadLookahead(c);
    } else if (TryReduce(c)) {
      // A reduction does not use up the look-ahead, so the same terminal is tried again in the new
      // state.
      continue;
    } else if (p.PendingRule == 0) {
      return c.diagnostics.ErrorCount;
    } else if (!RepairSyntaxError(c)) {
      return -c.diagnostics.ErrorCount;
    }
  }
}

}  // namespace

int ParseScript(Compile& c) {
  if (c.outline == nullptr) return Parse<false>(c);
  // The lexer holds this pointer only during the parse; it is cleared below so that it cannot
  // outlive the outline.
  c.lexer.comments = &c.outline->comments;
  const int result = Parse<true>(c);
  c.lexer.comments = nullptr;
  return result;
}

}  // namespace kora

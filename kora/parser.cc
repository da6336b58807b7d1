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
#include "repair.h"

namespace kora {

namespace {

// Runs the actions of the reductions logged since the last shift, oldest
// first; each message they return is one error at the shifted token.
void RunLoggedActions(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  for (int i = 1; i <= p.LogEnd; ++i) {
    int action = t.RuleAction[p.ReductionLog[i].rule];
    if (action < 0) continue;
    if (p.trace != nullptr) {
      const auto& text = c.lexer.ScriptText;
      p.trace->emplace_back(action, std::string(text.begin() + p.ShiftedToken.start,
                                                text.begin() + p.ShiftedToken.end));
    }
    if (const char* message = kActionTable[action](c)) ReportError(c, message, p.ShiftedToken);
  }
}

// Shifts the look-ahead when the state allows it, first running the actions
// of the reductions logged since the last shift.
bool TryShift(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  const int target =
      t.ShiftOn[static_cast<std::size_t>(p.CurrentState * kTerminalCount + p.Lookahead)];
  if (target < 0) return false;
  if (p.Reporting && p.LogEnd != 0) RunLoggedActions(c);
  p.ShiftedToken = c.lexer.CurrentToken;
  p.LogEnd = 0;
  if (p.Top == kStackLimit) ParserStackOverflow(c);
  p.ParseStack[++p.Top] = p.CurrentState;
  p.CurrentState = target;
  return true;
}

// Reduces by the state's default rule, logging the reduction.
bool TryReduce(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  p.PendingRule = t.DefaultReduction[p.CurrentState];
  if (p.PendingRule <= 0) return false;
  int rule = p.PendingRule;
  if (p.Top == kStackLimit) ParserStackOverflow(c);
  ++p.Top;
  p.ReductionLog[++p.LogEnd] = Parser::LogEntry{rule, p.ParseStack[p.Top]};
  p.ParseStack[p.Top] = p.CurrentState;
  p.Top -= t.RuleLength[rule];
  const int from = p.ParseStack[p.Top];
  p.CurrentState = t.GotoOn[static_cast<std::size_t>(from * kNonterminalCount + t.RuleLhs[rule])];
  return true;
}

}  // namespace

std::string_view ShiftedText(const Compile& c) {
  const auto& text = c.lexer.ScriptText;
  std::size_t end = std::min<std::size_t>(c.parser.ShiftedToken.end, text.size());
  std::size_t start = std::min<std::size_t>(c.parser.ShiftedToken.start, end);
  return std::string_view(reinterpret_cast<const char*>(text.data()) + start, end - start);
}

void ReadLookahead(Compile& c) { c.parser.Lookahead = NextTerminal(c); }

void UndoLoggedReductions(Compile& c, void (*visit)(Compile&, int state)) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  if (p.LogEnd == 0) return;
  int state = p.CurrentState;
  ++p.Top;
  for (int i = p.LogEnd; i >= 1; --i) {
    const Parser::LogEntry& entry = p.ReductionLog[i];
    p.Top += t.RuleLength[entry.rule] - 1;
    state = p.ParseStack[p.Top];
    visit(c, state);
    p.ParseStack[p.Top] = entry.saved_slot;
  }
  --p.Top;
  p.CurrentState = state;
}

void RestoreParser(Parser& p, int state, int top, const int* stack) {
  p.CurrentState = state;
  p.Top = top;
  std::memcpy(p.ParseStack, stack, static_cast<std::size_t>(top + 1) * sizeof *stack);
}

int TrialShifts(Compile& c, int limit) {
  int count = 0;
  for (;;) {
    if (TryShift(c)) {
      ReadLookahead(c);
      if (++count == limit) return count;
    } else if (!TryReduce(c)) {
      return c.parser.PendingRule == 0 ? count + 1 : count;
    }
  }
}

int ParseScript(Compile& c) {
  Parser& p = c.parser;
  p.CurrentState = 0;
  p.Reporting = true;
  p.LogEnd = 0;
  p.Top = 0;
  ReadLookahead(c);
  for (;;) {
    if (TryShift(c)) {
      ReadLookahead(c);
    } else if (TryReduce(c)) {
      continue;
    } else if (p.PendingRule == 0) {
      return c.diagnostics.ErrorCount;
    } else if (!RepairSyntaxError(c)) {
      return -c.diagnostics.ErrorCount;
    }
  }
}

}  // namespace kora

#include "parser.h"

#include <string>

#include "actions.h"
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
      const auto& text = c.driver.ScriptText;
      p.trace->emplace_back(action, std::string(text.begin() + p.ShiftedToken.start,
                                                text.begin() + p.ShiftedToken.end));
    }
    if (const char* message = kActionTable[action](c)) {
      ++c.driver.ErrorCount;
      ReportError(c, message, p.ShiftedToken);
    }
  }
}

}  // namespace

bool TryShift(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  const int target = t.ShiftOn[static_cast<std::size_t>(p.CurrentState * kTerminalCount + p.Lookahead)];
  if (target < 0) return false;
  if (p.Reporting) RunLoggedActions(c);
  p.ShiftedToken = c.lexer.CurrentToken;
  p.LogEnd = 0;
  if (p.Top == kStackLimit) ParserStackOverflow(c);
  p.ParseStack[++p.Top] = p.CurrentState;
  p.CurrentState = target;
  return true;
}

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

int ParseScript(Compile& c) {
  Parser& p = c.parser;
  p.CurrentState = 0;
  p.Reporting = true;
  c.driver.ErrorCount = 0;
  p.LogEnd = 0;
  p.Top = 0;
  BuildTerminalTable(c);
  NextTerminal(c);
  for (;;) {
    if (TryShift(c)) {
      NextTerminal(c);
    } else if (TryReduce(c)) {
      continue;
    } else if (p.PendingRule == 0) {
      return c.driver.ErrorCount;
    } else if (!RepairSyntaxError(c)) {
      return -c.driver.ErrorCount;
    }
  }
}

}  // namespace kora

#include "repair.h"

#include <algorithm>

#include "diagnostics.h"
#include "grammar.h"
#include "lexer.h"
#include "parser.h"

namespace kora {

namespace {

struct TrialResult {
  int terminal;
  int score;
};

void AddShiftableTerminals(Compile& c, int state) {
  const ParseTables& t = Tables();
  for (int i = t.ShiftStart[state]; i < t.ShiftStart[state + 1]; ++i) {
    c.repair.ExpectedTerminals[t.AccessingSymbol[t.ShiftTargets[i]]] = true;
  }
}

// Undoes the reductions logged since the last shift, collecting the
// terminals that every state on the way could have shifted, and keeps a copy
// of the stack as it was right after that shift.
void SaveParserState(Compile& c) {
  const ParseTables& t = Tables();
  Parser& p = c.parser;
  Repair& r = c.repair;
  r.SavedTop = p.Top;
  r.SavedState = p.CurrentState;
  for (bool& flag : r.ExpectedTerminals) flag = false;
  AddShiftableTerminals(c, p.CurrentState);
  if (p.LogEnd > 0) {
    ++p.Top;
    for (int i = p.LogEnd; i >= 1; --i) {
      const Parser::LogEntry& entry = p.ReductionLog[i];
      p.Top += t.RuleLength[entry.rule] - 1;
      r.SavedState = p.ParseStack[p.Top];
      AddShiftableTerminals(c, r.SavedState);
      p.ParseStack[p.Top] = entry.saved_slot;
    }
    --p.Top;
    r.SavedTop = p.Top;
  }
  for (int i = 0; i <= r.SavedTop; ++i) r.StackSnapshot[i] = p.ParseStack[i];
}

void RestoreParserState(Compile& c) {
  Parser& p = c.parser;
  const Repair& r = c.repair;
  p.CurrentState = r.SavedState;
  p.Top = r.SavedTop;
  for (int i = 0; i <= r.SavedTop; ++i) p.ParseStack[i] = r.StackSnapshot[i];
}

// The number of shifts a trial parse makes, up to TrialLength, plus one when
// it reaches acceptance first.
int CountTrialShifts(Compile& c) {
  int count = 0;
  for (;;) {
    if (TryShift(c)) {
      NextTerminal(c);
      if (++count == c.repair.TrialLength) return count;
    } else if (!TryReduce(c)) {
      return c.parser.PendingRule == 0 ? count + 1 : count;
    }
  }
}

// Tries every expected terminal as the look-ahead, with the lexer resuming
// at `resume`: the best score and the lowest terminal that has it.
TrialResult TryTerminals(Compile& c, std::uint32_t resume, int bias) {
  Repair& r = c.repair;
  for (auto& score : r.TrialScore) score = 0;
  for (int terminal = 0; terminal < kTerminalCount; ++terminal) {
    if (!r.ExpectedTerminals[terminal]) continue;
    c.parser.Lookahead = terminal;
    c.lexer.CurrentToken.end = resume;
    r.TrialScore[terminal] = bias + CountTrialShifts(c);
    RestoreParserState(c);
  }
  TrialResult best{0, r.TrialScore[0]};
  for (int terminal = 1; terminal < kTerminalCount; ++terminal) {
    if (r.TrialScore[terminal] > best.score) best = TrialResult{terminal, r.TrialScore[terminal]};
  }
  return best;
}

// Skips the offending token: the score of going on with the one after it.
int TryDeletion(Compile& c, std::uint32_t resume, int bias) {
  c.lexer.CurrentToken.end = resume;
  NextTerminal(c);
  int score = bias + CountTrialShifts(c);
  RestoreParserState(c);
  return score;
}

}  // namespace

bool RepairSyntaxError(Compile& c) {
  Parser& p = c.parser;
  Repair& r = c.repair;
  Lexer& lex = c.lexer;
  ++c.driver.ErrorCount;
  r.SavedToken = lex.CurrentToken;
  r.SavedLine = c.driver.LineNumber;
  r.SavedShifted = p.ShiftedToken;
  p.Reporting = false;
  SaveParserState(c);
  p.CurrentState = r.SavedState;

  bool at_end = c.driver.ScriptText[r.SavedToken.start] == kEndOfText;
  TrialResult insertion = TryTerminals(c, r.SavedToken.start, -1);
  TrialResult replacement{0, -1};
  int deletion = -1;
  if (!at_end) {
    replacement = TryTerminals(c, r.SavedToken.end, 0);
    deletion = TryDeletion(c, r.SavedToken.end, +1);
  }
  RestoreParserState(c);

  p.LogEnd = 0;
  lex.CurrentToken.start = r.SavedToken.start;
  c.driver.LineNumber = r.SavedLine;
  p.ShiftedToken = r.SavedShifted;
  p.Reporting = true;

  if (at_end && insertion.score < 1) {
    ReportError(c, kUnexpectedEndOfFile);
    return false;
  }
  // On equal scores deletion beats replacement, and replacement insertion.
  if (insertion.score == replacement.score) insertion.score = -1;
  if (insertion.score == deletion) insertion.score = -1;
  if (replacement.score == deletion) replacement.score = -1;
  int best = std::max(insertion.score, std::max(replacement.score, deletion));

  if (best == insertion.score) {
    p.Lookahead = insertion.terminal;
    lex.CurrentToken.end = r.SavedToken.start;
    ReportError(c, kExpected, kTerminalNames[insertion.terminal]);
  } else if (best == replacement.score) {
    p.Lookahead = replacement.terminal;
    lex.CurrentToken.end = r.SavedToken.end;
    ReportError(c, kExpected, kTerminalNames[replacement.terminal]);
  } else {
    lex.CurrentToken.end = r.SavedToken.end;
    ReportError(c, kUnexpected, lex.CurrentToken);
    NextTerminal(c);
  }
  return true;
}

}  // namespace kora

#include "repair.h"

#include <algorithm>

#include "compile.h"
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
  Repair& r = c.repair;
  for (bool& flag : r.ExpectedTerminals) flag = false;
  AddShiftableTerminals(c, c.parser.CurrentState);
  UndoLoggedReductions(c, AddShiftableTerminals);
  const Parser& p = c.parser;
  r.SavedTop = p.Top;
  r.SavedState = p.CurrentState;
  for (int i = 0; i <= r.SavedTop; ++i) r.StackSnapshot[i] = p.ParseStack[i];
}

void RestoreParserState(Compile& c) {
  const Repair& r = c.repair;
  RestoreParser(c, r.SavedState, r.SavedTop, r.StackSnapshot);
}

int CountTrialShifts(Compile& c) { return TrialShifts(c, c.repair.TrialLength); }

// Tries every expected terminal as the look-ahead, with the lexer resuming
// at `resume`: the best score and the lowest terminal that has it.
TrialResult TryTerminals(Compile& c, std::uint32_t resume, int bias) {
  Repair& r = c.repair;
  for (auto& score : r.TrialScore) score = 0;
  for (int terminal = 0; terminal < kTerminalCount; ++terminal) {
    if (!r.ExpectedTerminals[terminal]) continue;
    SetLookahead(c, terminal);
    ResumeScanAt(c, resume);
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
  ResumeScanAt(c, resume);
  ReadLookahead(c);
  int score = bias + CountTrialShifts(c);
  RestoreParserState(c);
  return score;
}

}  // namespace

bool RepairSyntaxError(Compile& c) {
  Repair& r = c.repair;
  r.SavedToken = c.lexer.CurrentToken;
  r.SavedLine = c.lexer.LineNumber;
  r.SavedShifted = c.parser.ShiftedToken;
  BeginTrials(c);
  SaveParserState(c);

  bool at_end = c.lexer.ScriptText[r.SavedToken.start] == kEndOfText;
  TrialResult insertion = TryTerminals(c, r.SavedToken.start, -1);
  TrialResult replacement{0, -1};
  int deletion = -1;
  if (!at_end) {
    replacement = TryTerminals(c, r.SavedToken.end, 0);
    deletion = TryDeletion(c, r.SavedToken.end, +1);
  }
  RestoreParserState(c);
  EndTrials(c, r.SavedShifted);
  RewindLexer(c, r.SavedToken, r.SavedLine);

  if (at_end && insertion.score < 1) {
    ReportError(c, kUnexpectedEndOfFile, nullptr, r.SavedToken);
    return false;
  }
  // On equal scores deletion beats replacement, and replacement insertion.
  if (insertion.score == replacement.score) insertion.score = -1;
  if (insertion.score == deletion) insertion.score = -1;
  if (replacement.score == deletion) replacement.score = -1;
  int best = std::max(insertion.score, std::max(replacement.score, deletion));

  if (best == insertion.score) {
    SetLookahead(c, insertion.terminal);
    ResumeScanAt(c, r.SavedToken.start);
    ReportError(c, kExpected, kTerminalNames[insertion.terminal], r.SavedToken);
  } else if (best == replacement.score) {
    SetLookahead(c, replacement.terminal);
    ReportError(c, kExpected, kTerminalNames[replacement.terminal], r.SavedToken);
  } else {
    ReportError(c, kUnexpected, r.SavedToken);
    ReadLookahead(c);
  }
  return true;
}

}  // namespace kora

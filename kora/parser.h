// SPDX-License-Identifier: MIT
// The LR(0) parse engine: shifts whenever the look-ahead allows it, reduces
// by the state's default rule otherwise, and runs the actions of the logged
// reductions at the next shift.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer.h"
#include "symbols.h"

namespace kora {

struct Compile;

inline constexpr int kStackLimit = 198;  // the highest slot of ParseStack a push may fill
// Undoing a reduction at the limit reaches one slot further.
inline constexpr int kStackSlots = kStackLimit + 2;

struct Parser {
  int CurrentState = 0;
  int ParseStack[kStackSlots] = {};
  int top = 0;
  int Lookahead = 0;
  struct LogEntry {
    int rule;
    int saved_slot;
  };
  LogEntry ReductionLog[kStackSlots] = {};
  int log_end = 0;  // index of the last entry; 0 when empty
  int PendingRule = -1;
  bool Reporting = true;
  Span ShiftedToken;
  // When set, every action run is recorded here (action number and the text
  // of ShiftedToken), so the order of the deferred actions can be checked.
  std::vector<std::pair<int, std::string>>* trace = nullptr;
};

// The text of the most recently shifted token (bounded by the script text).
std::string_view ShiftedText(const Compile& c);

// Parses the whole script: the error count when the text was accepted, or
// minus the error count when the repair gave up.
int ParseScript(Compile& c);

// Reads the next terminal as the look-ahead.
void ReadLookahead(Compile& c);
inline void SetLookahead(Parser& p, int terminal) { p.Lookahead = terminal; }

// Parses on from the look-ahead: the number of shifts made, up to `limit`,
// plus one when the parse reaches acceptance first. The repair's trial.
int TrialShifts(Compile& c, int limit);

// Trial parses report nothing and run no actions; their end restores the
// last shifted token and forgets the reductions they logged.
inline void BeginTrials(Parser& p) { p.Reporting = false; }
inline void EndTrials(Parser& p, Span shifted) {
  p.log_end = 0;
  p.ShiftedToken = shifted;
  p.Reporting = true;
}

// Undoes the reductions logged since the last shift, newest first, calling
// `visit` with each state that comes back on top; the parser is left in the
// state right after that shift.
void UndoLoggedReductions(Compile& c, void (*visit)(Compile&, int state));

// Puts the parser in a state with a stack of `top + 1` slots.
void RestoreParser(Parser& p, int state, int top, const int* stack);

}  // namespace kora

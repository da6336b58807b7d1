// SPDX-License-Identifier: MIT
// The script grammar, written once as data, and the canonical LR(0)
// automaton derived from it. The derivation runs when the compiler is built
// (the table generator writes its result as data); the compiler itself
// reads only that result.
#pragma once

#include <vector>

#include "symbols.h"

namespace kora {

inline constexpr int kRuleCount = 65;
inline constexpr int kMaxRuleLength = 6;

// The tables the parse engine and the repair read. A transition is not
// labelled: the symbol is the accessing symbol of its target.
struct ParseTables {
  int state_count = 0;
  std::vector<int> AccessingSymbol;  // terminal t, or -n for nonterminal n
  std::vector<int>
      shift_start;  // state s shifts to ShiftTargets[shift_start[s] .. shift_start[s+1])
  std::vector<int> ShiftTargets;
  std::vector<int> goto_start;  // likewise for the nonterminal transitions
  std::vector<int> GotoTargets;
  std::vector<int> DefaultReduction;  // rule, or -1; 0 marks the accepting state
  int RuleLength[kRuleCount] = {};
  int RuleLhs[kRuleCount] = {};
  int RuleAction[kRuleCount] = {};
  int reduce_conflicts = 0;  // states with two completed items (none in this grammar)
  // The same transitions by state and symbol, for the engine's lookups:
  // shift_on[s * kTerminalCount + t] and goto_on[s * kNonterminalCount + n]
  // are the target state, or -1.
  std::vector<int> shift_on;
  std::vector<int> goto_on;
  // For the repair's grouping of trials: the lowest state that acts exactly
  // as s does (the same shift and goto targets and a default reduction of
  // the same length and left side, or none in both), so a parse in either
  // goes on the same way.
  std::vector<int> state_class;
  // The most the stack can grow by the reductions between two shifts, from
  // any state over any stack; -1 when the tables give no bound.
  int reduction_growth = -1;
};

// Derives the canonical LR(0) automaton from the grammar.
ParseTables BuildTables();

// The automaton as the table generator wrote it when the compiler was built.
extern const ParseTables kParseTables;
inline const ParseTables& Tables() { return kParseTables; }

}  // namespace kora

// SPDX-License-Identifier: MIT
// The parse automaton as the table generator wrote it.
#include <iterator>

#include "grammar.h"

namespace kora {

namespace {
#include "parse_tables.inc"

template <typename Array>
std::vector<int> AsVector(const Array& values) {
  return std::vector<int>(std::begin(values), std::end(values));
}

// Copies the generated arrays into one table object. The per-state arrays become vectors of their
// own length, while the per-rule ones are filled in place for kRuleCount rules.
ParseTables Load() {
  ParseTables t;
  t.state_count = kStateCount;
  t.AccessingSymbol = AsVector(kAccessingSymbol);
  t.shift_start = AsVector(kShiftStart);
  t.ShiftTargets = AsVector(kShiftTargets);
  t.goto_start = AsVector(kGotoStart);
  t.GotoTargets = AsVector(kGotoTargets);
  t.DefaultReduction = AsVector(kDefaultReduction);
  t.shift_on = AsVector(kShiftOn);
  t.goto_on = AsVector(kGotoOn);
  t.state_class = AsVector(kStateClass);
  t.reduction_growth = kReductionGrowth;
  for (int i = 0; i < kRuleCount; ++i) {
    t.RuleLength[i] = kRuleLength[i];
    t.RuleLhs[i] = kRuleLhs[i];
    t.RuleAction[i] = kRuleAction[i];
  }
  return t;
}

}  // namespace

// Filled by a call at program start-up, so a static initialiser in another source file may run
// first and find the vectors still empty.
const ParseTables kParseTables = Load();

}  // namespace kora

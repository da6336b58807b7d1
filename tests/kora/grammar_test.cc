// SPDX-License-Identifier: MIT
#include "kora/grammar.h"

#include <gtest/gtest.h>

#include <map>

namespace kora {
namespace {

TEST(Automaton, IsTheCanonicalLr0CollectionOfTheGrammar) {
  const ParseTables& t = Tables();
  EXPECT_EQ(90, t.state_count);
  EXPECT_EQ(260u, t.ShiftTargets.size());
  EXPECT_EQ(51u, t.GotoTargets.size());
  EXPECT_EQ(0, t.reduce_conflicts);

  // The states where shifts and a default reduction meet, by the rule they
  // reduce, with the number of terminals they shift instead.
  std::multimap<int, int> mixed;
  int accepting = 0;
  for (int s = 0; s < t.state_count; ++s) {
    int shifts = t.shift_start[s + 1] - t.shift_start[s];
    if (t.DefaultReduction[s] == 0) ++accepting;
    if (shifts > 0 && t.DefaultReduction[s] >= 0) mixed.emplace(t.DefaultReduction[s], shifts);
  }
  EXPECT_EQ(1, accepting);
  const std::multimap<int, int> expected = {
      {2, 1},    // start state: ScriptName -> (empty), shifts SCRIPT
      {1, 34},   // after ScriptName ScriptItems: any start of an item
      {55, 1},   // after CommandName: "("
      {27, 33},  // after "+" "^": OtherKeys -> "^", or any start of a key specifier
      {24, 33},  // after "+" "@": OtherKeys -> "@"
      {63, 1},   // after BEGIN CommandList: ";"
      {63, 1},   // after MACRO CommandName CommandList: ";"
      {64, 2},   // after CommandList ";": BEGIN or another command
  };
  EXPECT_EQ(expected, mixed);
}

// The compiler reads the tables the generator wrote when it was built:
// they are the automaton the grammar gives.
TEST(Automaton, BuiltTablesAreTheDerivedOnes) {
  const ParseTables derived = BuildTables();
  const ParseTables& built = Tables();
  EXPECT_EQ(derived.state_count, built.state_count);
  EXPECT_EQ(derived.AccessingSymbol, built.AccessingSymbol);
  EXPECT_EQ(derived.shift_start, built.shift_start);
  EXPECT_EQ(derived.ShiftTargets, built.ShiftTargets);
  EXPECT_EQ(derived.goto_start, built.goto_start);
  EXPECT_EQ(derived.GotoTargets, built.GotoTargets);
  EXPECT_EQ(derived.DefaultReduction, built.DefaultReduction);
  EXPECT_EQ(derived.shift_on, built.shift_on);
  EXPECT_EQ(derived.goto_on, built.goto_on);
  EXPECT_EQ(derived.state_class, built.state_class);
  EXPECT_EQ(derived.reduction_growth, built.reduction_growth);
  for (int r = 0; r < kRuleCount; ++r) {
    EXPECT_EQ(derived.RuleLength[r], built.RuleLength[r]) << r;
    EXPECT_EQ(derived.RuleLhs[r], built.RuleLhs[r]) << r;
    EXPECT_EQ(derived.RuleAction[r], built.RuleAction[r]) << r;
  }
}

TEST(Automaton, EveryStateButTheStartHasOneAccessingSymbol) {
  const ParseTables& t = Tables();
  for (int s = 0; s < t.state_count; ++s) {
    for (int i = t.shift_start[s]; i < t.shift_start[s + 1]; ++i) {
      int symbol = t.AccessingSymbol[t.ShiftTargets[i]];
      EXPECT_TRUE(symbol >= 1 && symbol <= 42) << s;
    }
    for (int i = t.goto_start[s]; i < t.goto_start[s + 1]; ++i) {
      EXPECT_LT(t.AccessingSymbol[t.GotoTargets[i]], 0) << s;
    }
  }
}

}  // namespace
}  // namespace kora

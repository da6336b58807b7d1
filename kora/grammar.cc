// SPDX-License-Identifier: MIT
#include "grammar.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace kora {

namespace {

// A grammar symbol: a terminal number, or a nonterminal offset by kNt.
constexpr int kNt = 100;
constexpr int N(Nonterminal n) { return kNt + n; }
constexpr int kNoAction = -1;

struct Rule {
  int lhs;
  int rhs[kMaxRuleLength];
  int length;
  int action;
};

// OtherKeys -> one punctuation terminal, in the order of rules 21 to 47.
constexpr int kOtherKeyTerminals[] = {
    kGrave,       kTilde,        kBang,  kAt,        kHash,       kDollar,     kCaret,
    kPercent,     kAmpersand,    kStar,  kLeftParen, kRightParen, kRightBrace, kLeftBrace,
    kLeftBracket, kRightBracket, kBar,   kBackslash, kColon,      kSemicolon,  kApostrophe,
    kLess,        kGreater,      kComma, kDot,       kQuestion,   kSlash,
};

static_assert(std::size(kOtherKeyTerminals) == 47 - 21 + 1);

// Every character a reader writes as a key of its own is one of them.
constexpr bool KeyCharactersAreOtherKeys() {
  for (char ch : kKeyCharacters) {
    bool found = false;
    for (int t : kOtherKeyTerminals)
      found = found || (kTerminalNames[t][0] == ch && kTerminalNames[t][1] == 0);
    if (!found) return false;
  }
  return true;
}
static_assert(KeyCharactersAreOtherKeys());

struct Grammar {
  Rule rules[kRuleCount];
  int count;  // rules written
};

// ORDER RULES: rule numbers are fixed; the writer of each rule's action and
// the tests rely on them.
constexpr Grammar MakeGrammar() {
  Grammar g{};
  int n = 0;
  auto add = [&](int lhs, std::initializer_list<int> rhs, int action) {
    Rule& r = g.rules[n++];
    r.lhs = lhs;
    r.length = 0;
    for (int s : rhs) r.rhs[r.length++] = s;
    r.action = action;
  };
  add(kGoal, {N(kScriptNt), kEof}, kNoAction);                                         // 0
  add(kScriptNt, {N(kScriptName), N(kScriptItems)}, kWriteConfigFile);                 // 1
  add(kScriptName, {}, kNoAction);                                                     // 2
  add(kScriptName, {kScript, kIdentifier, kSemicolon}, kNoAction);                     // 3
  add(kScriptItems, {}, kNoAction);                                                    // 4
  add(kScriptItems, {N(kScriptItems), N(kScriptItem)}, kNoAction);                     // 5
  add(kScriptItem, {N(kKeyAssignment)}, kEndKeyAssignment);                            // 6
  add(kScriptItem, {N(kMacroDefinition)}, kNoAction);                                  // 7
  add(kKeyAssignment, {N(kKeySequence), kColon, N(kCommand), kSemicolon}, kNoAction);  // 8
  add(kKeySequence, {N(kKeySpecifier)}, kBeginKeySequence);                            // 9
  add(kKeySequence, {N(kKeySequence), kPlus, N(kKeySpecifier)}, kAddSequenceKey);      // 10
  add(kKeySequence, {N(kKeySequence), kPlus, kCaret, N(kKeySpecifier)}, kAddSequenceKeyAllForms);
  add(kKeySequence, {N(kKeySequence), kPlus, kAt, N(kKeySpecifier)}, kAddSequenceKeyEitherCase);
  add(kKeySpecifier, {N(kKey)}, kClearModifiers);                              // 13
  add(kKeySpecifier, {N(kKeyModifier), N(kKey)}, kNoAction);                   // 14
  add(kKeySpecifier, {N(kKeyModifier), N(kKeyModifier), N(kKey)}, kNoAction);  // 15
  add(kKeySpecifier, {N(kKeyModifier), N(kKeyModifier), N(kKeyModifier), N(kKey)}, kNoAction);
  add(kKey, {kNumber}, kNoAction);                                                     // 17
  add(kKey, {kIdentifier}, kNoAction);                                                 // 18
  add(kKey, {N(kOtherKeys)}, kNoAction);                                               // 19
  add(kKey, {kEndKeyword}, kNoAction);                                                 // 20
  for (int t : kOtherKeyTerminals) add(kOtherKeys, {t}, kNoAction);                    // 21-47
  add(kKeyModifier, {kCtrl, kMinus}, kAddCtrlModifier);                                // 48
  add(kKeyModifier, {kAlt, kMinus}, kAddAltModifier);                                  // 49
  add(kKeyModifier, {kShift, kMinus}, kAddShiftModifier);                              // 50
  add(kCommand, {kBegin, N(kCommandList), N(kOptSemicolon), kEndKeyword}, kNoAction);  // 51
  add(kCommand, {N(kMacroCommand)}, kNoAction);                                        // 52
  add(kCommandList, {N(kCommand)}, kNoAction);                                         // 53
  add(kCommandList, {N(kCommandList), kSemicolon, N(kCommand)}, kNoAction);            // 54
  add(kMacroCommand, {N(kCommandName)}, kEmitCommand);                                 // 55
  add(kMacroCommand, {N(kCommandName), kLeftParen, N(kParamList), kRightParen},
      kEmitCommandWithParam);
  add(kCommandName, {kIdentifier}, kPushCommandName);              // 57
  add(kParamList, {N(kParam)}, kNoAction);                         // 58
  add(kParamList, {N(kParamList), kComma, N(kParam)}, kNoAction);  // 59
  add(kParam, {kNumber}, kNumberParam);                            // 60
  add(kParam, {kString}, kStringParam);                            // 61
  add(kMacroDefinition,
      {kMacro, N(kCommandName), N(kCommandList), N(kOptSemicolon), kEndKeyword, kSemicolon},
      kDefineMacro);                            // 62
  add(kOptSemicolon, {}, kNoAction);            // 63
  add(kOptSemicolon, {kSemicolon}, kNoAction);  // 64
  g.count = n;
  return g;
}

constexpr Grammar kGrammar = MakeGrammar();
static_assert(kGrammar.count == kRuleCount);

// An LR(0) item: a rule and the position of the dot in its right side.
using Item = std::pair<int, int>;
using ItemSet = std::set<Item>;

ItemSet Closure(ItemSet items) {
  std::vector<Item> work(items.begin(), items.end());
  while (!work.empty()) {
    auto [rule, dot] = work.back();
    work.pop_back();
    const Rule& r = kGrammar.rules[rule];
    if (dot >= r.length || r.rhs[dot] < kNt) continue;
    int lhs = r.rhs[dot] - kNt;
    for (int i = 0; i < kRuleCount; ++i) {
      if (kGrammar.rules[i].lhs == lhs && items.insert({i, 0}).second) work.push_back({i, 0});
    }
  }
  return items;
}

}  // namespace

// The canonical collection of LR(0) item sets, states numbered in the order
// they are found (the start state is 0), with each state's transitions.
namespace {

// Two states act alike when every lookup from them gives the same answer:
// shift targets, goto targets, and a default reduction that pops as many
// slots and goes to the same nonterminal (what the rule's action does does
// not matter to a parse that runs no actions). Each state's class is the
// lowest state that acts like it.
void DeriveStateClasses(ParseTables& t) {
  const auto n = static_cast<std::size_t>(t.state_count);
  auto reduction = [&t](std::size_t s) {
    const int rule = t.DefaultReduction[s];
    return rule <= 0 ? std::pair<int, int>{rule, 0}
                     : std::pair<int, int>{t.RuleLength[rule], t.RuleLhs[rule] + 1};
  };
  auto same = [&](std::size_t a, std::size_t b) {
    return reduction(a) == reduction(b) &&
           std::equal(t.shift_on.begin() + static_cast<std::ptrdiff_t>(a * kTerminalCount),
                      t.shift_on.begin() + static_cast<std::ptrdiff_t>((a + 1) * kTerminalCount),
                      t.shift_on.begin() + static_cast<std::ptrdiff_t>(b * kTerminalCount)) &&
           std::equal(t.goto_on.begin() + static_cast<std::ptrdiff_t>(a * kNonterminalCount),
                      t.goto_on.begin() + static_cast<std::ptrdiff_t>((a + 1) * kNonterminalCount),
                      t.goto_on.begin() + static_cast<std::ptrdiff_t>(b * kNonterminalCount));
  };
  t.state_class.assign(n, 0);
  for (std::size_t s = 0; s < n; ++s) {
    std::size_t first = 0;
    while (first < s && !same(first, s)) ++first;
    t.state_class[s] = static_cast<int>(first);
  }
}

// A reduction pushes one slot and pops its rule's length. An empty rule's
// goto is from the state it reduces in; any other rule's is from whatever
// state lies below, so every state with a goto on its left side is taken
// as possible. The longest path of such steps, where each path may stop
// anywhere, bounds the growth; a cycle that grows means there is no bound.
void DeriveReductionGrowth(ParseTables& t) {
  const auto n = static_cast<std::size_t>(t.state_count);
  std::vector<int> growth(n, 0);  // the most growth of reductions from a state
  for (std::size_t round = 0; round <= n; ++round) {
    bool changed = false;
    for (std::size_t s = 0; s < n; ++s) {
      const int rule = t.DefaultReduction[s];
      if (rule <= 0) continue;
      const int step = 1 - t.RuleLength[rule];
      const auto lhs = static_cast<std::size_t>(t.RuleLhs[rule]);
      for (std::size_t from = 0; from < n; ++from) {
        if (t.RuleLength[rule] == 0 && from != s) continue;
        const int target = t.goto_on[from * kNonterminalCount + lhs];
        if (target < 0) continue;
        const int reach = step + growth[static_cast<std::size_t>(target)];
        if (reach > growth[s]) {
          growth[s] = reach;
          changed = true;
        }
      }
    }
    if (!changed) {
      t.reduction_growth = *std::max_element(growth.begin(), growth.end());
      return;
    }
  }
  t.reduction_growth = -1;
}

}  // namespace

ParseTables BuildTables() {
  ParseTables t;
  for (int i = 0; i < kRuleCount; ++i) {
    t.RuleLength[i] = kGrammar.rules[i].length;
    t.RuleLhs[i] = kGrammar.rules[i].lhs;
    t.RuleAction[i] = kGrammar.rules[i].action;
  }
  std::vector<ItemSet> states{Closure({{0, 0}})};
  std::map<ItemSet, int> number{{states[0], 0}};
  std::vector<int> accessing{0};
  std::vector<std::vector<std::pair<int, int>>> edges;  // (symbol, target) per state
  for (std::size_t s = 0; s < states.size(); ++s) {
    std::map<int, ItemSet> moves;  // symbol -> kernel of the target
    for (auto [rule, dot] : states[s]) {
      const Rule& r = kGrammar.rules[rule];
      if (dot < r.length) moves[r.rhs[dot]].insert({rule, dot + 1});
    }
    std::vector<std::pair<int, int>> out;
    for (auto& [symbol, kernel] : moves) {
      ItemSet target = Closure(kernel);
      auto [it, added] = number.emplace(target, static_cast<int>(states.size()));
      if (added) {
        states.push_back(target);
        accessing.push_back(symbol >= kNt ? -(symbol - kNt) : symbol);
      }
      out.push_back({symbol, it->second});
    }
    edges.push_back(std::move(out));
  }

  t.state_count = static_cast<int>(states.size());
  t.AccessingSymbol = accessing;
  t.DefaultReduction.assign(states.size(), -1);
  for (std::size_t s = 0; s < states.size(); ++s) {
    t.shift_start.push_back(static_cast<int>(t.ShiftTargets.size()));
    t.goto_start.push_back(static_cast<int>(t.GotoTargets.size()));
    for (auto [symbol, target] : edges[s]) {
      (symbol >= kNt ? t.GotoTargets : t.ShiftTargets).push_back(target);
    }
    for (auto [rule, dot] : states[s]) {
      if (dot != kGrammar.rules[rule].length) continue;
      if (t.DefaultReduction[s] != -1) ++t.reduce_conflicts;
      t.DefaultReduction[s] = rule;
    }
  }
  t.shift_start.push_back(static_cast<int>(t.ShiftTargets.size()));
  t.goto_start.push_back(static_cast<int>(t.GotoTargets.size()));
  t.shift_on.assign(states.size() * kTerminalCount, -1);
  t.goto_on.assign(states.size() * kNonterminalCount, -1);
  for (std::size_t s = 0; s < states.size(); ++s) {
    for (int i = t.shift_start[s]; i < t.shift_start[s + 1]; ++i) {
      t.shift_on[s * kTerminalCount +
                 static_cast<std::size_t>(
                     t.AccessingSymbol[static_cast<std::size_t>(t.ShiftTargets[i])])] =
          t.ShiftTargets[i];
    }
    for (int i = t.goto_start[s]; i < t.goto_start[s + 1]; ++i) {
      t.goto_on[s * kNonterminalCount +
                static_cast<std::size_t>(
                    -t.AccessingSymbol[static_cast<std::size_t>(t.GotoTargets[i])])] =
          t.GotoTargets[i];
    }
  }
  DeriveStateClasses(t);
  DeriveReductionGrowth(t);
  return t;
}

}  // namespace kora

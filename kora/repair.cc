// SPDX-License-Identifier: MIT
#include "repair.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "compile.h"
#include "diagnostics.h"
#include "grammar.h"
#include "lexer.h"
#include "outline.h"
#include "parser.h"

namespace kora {

namespace {

struct TrialResult {
  int terminal;
  int score;
};

// The scores of the three kinds of change; -1 for a kind not tried.
struct Scores {
  bool at_end = false;
  TrialResult insertion{0, -1};
  TrialResult replacement{0, -1};
  int deletion = -1;
};

// ---- The plain search: every expected terminal tried in turn, each trial
// on the parser's own stack, which a copy puts back after it.

void AddShiftableTerminals(Compile& c, int state) {
  const ParseTables& t = Tables();
  for (int i = t.shift_start[state]; i < t.shift_start[state + 1]; ++i) {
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
  r.SavedTop = p.top;
  r.SavedState = p.CurrentState;
  for (int i = 0; i <= r.SavedTop; ++i) r.StackSnapshot[i] = p.ParseStack[i];
}

void RestoreParserState(Compile& c) {
  const Repair& r = c.repair;
  RestoreParser(c.parser, r.SavedState, r.SavedTop, r.StackSnapshot);
}

int CountTrialShifts(Compile& c) { return TrialShifts(c, c.repair.TrialLength); }

// Tries every expected terminal as the look-ahead, with the lexer resuming
// at `resume`: the best score and the lowest terminal that has it.
TrialResult TryTerminals(Compile& c, std::uint32_t resume, int bias) {
  Repair& r = c.repair;
  for (auto& score : r.TrialScore) score = 0;
  for (int terminal = 0; terminal < kTerminalCount; ++terminal) {
    if (!r.ExpectedTerminals[terminal]) continue;
    SetLookahead(c.parser, terminal);
    ResumeScanAt(c.lexer, resume);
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
  ResumeScanAt(c.lexer, resume);
  ReadLookahead(c);
  int score = bias + CountTrialShifts(c);
  RestoreParserState(c);
  return score;
}

// The trials of the plain search, from the saved stack and terminals.
Scores PlainTrials(Compile& c) {
  Repair& r = c.repair;
  Scores s;
  s.at_end = c.lexer.ScriptText[r.SavedToken.start] == kEndOfText;
  s.insertion = TryTerminals(c, r.SavedToken.start, -1);
  if (!s.at_end) {
    s.replacement = TryTerminals(c, r.SavedToken.end, 0);
    s.deletion = TryDeletion(c, r.SavedToken.end, +1);
  }
  RestoreParserState(c);
  return s;
}

Scores PlainSearch(Compile& c) {
  SaveParserState(c);
  return PlainTrials(c);
}

// ---- The fast search. A trial is a function of the stack after the last
// shift, its first look-ahead and the terminals the lexer delivers from
// where it resumes, so the search reads those terminals once, runs trials
// on a view of the parser's stack that it never writes, follows the default
// reductions from the saved state once, runs one trial for terminals that
// leave the parser in states that act alike, skips trials that cannot beat
// the best score so far, and remembers its last decisions. Where the tables
// prove that no trial, run or skipped, can fill the stack, every trial of
// the plain search would have ended as it does. Deeper in the stack it
// skips no trial and watches each push: a trial that would fill the stack
// leaves the decision to the plain search, whose trials stop the compile
// there ("Parser Stack Overflow."); trials that act alike grow the stack
// alike, so one of them stands for all.

inline constexpr int kMaxChain = 64;   // default reductions followed from the saved state
inline constexpr int kChainSlots = 8;  // slots a chain step may hold above the saved top

// Terminals read from one position of the script on, as far as needed.
struct Upcoming {
  std::uint32_t next = 0;  // where the next one is read from
  int count = 0;
  int terminal[kUpcomingTerminals + 1] = {};
  std::uint32_t end[kUpcomingTerminals + 1] = {};
};

// The terminals a trial reads after the change: a window on one Upcoming.
struct Stream {
  Upcoming* terms = nullptr;
  int offset = 0;
  int used = 0;  // how many of them some trial or lookup read
};

int TerminalAt(Compile& c, Stream& s, int k) {
  Upcoming& u = *s.terms;
  const int at = k + s.offset;
  while (u.count <= at) {
    ResumeScanAt(c.lexer, u.next);
    u.terminal[u.count] = NextTerminal(c);
    u.next = u.end[u.count] = c.lexer.CurrentToken.end;
    ++u.count;
  }
  s.used = std::max(s.used, k + 1);
  return u.terminal[at];
}

// A parse stack seen through the parser's own: slots up to base_top are the
// parser's, the ones above are the view's.
struct StackView {
  int state = 0;
  int base_top = 0;
  int count = 0;  // slots of its own
  int own[kStackSlots];
};

struct ChainStep {
  int state;
  int base_top;
  int count;
  int own[kChainSlots];
};

struct FastSearch {
  FastSearch(Compile& compile, int trial_length, bool every_trial)
      : c(compile),
        t(Tables()),
        base(compile.parser.ParseStack),
        limit(trial_length),
        exhaustive(every_trial) {}
  Compile& c;
  const ParseTables& t;
  const int* base;  // the parser's stack after the last shift
  int limit;
  bool exhaustive;     // no trial skipped: the stack may fill
  bool fills = false;  // a trial would have filled the stack
  int low = 0;  // the lowest slot of `base` read
  ChainStep chain[kMaxChain];
  int chain_length = 0;
  int first_step[kTerminalCount];  // the chain step that first shifts an expected terminal
  int target[kTerminalCount];
  // The terminals some chain step shifts, in ascending order, and for each
  // the group of the terminals whose trials act alike: the same chain step
  // and a target of the same state class.
  int expected[kTerminalCount];
  int expected_count = 0;
  int group_of[kTerminalCount];
  int group_count = 0;
  Upcoming from_start, from_end;
  Stream start_stream, end_stream;
};

// Reduces by the rule as the parser does: the state goes onto the stack,
// the rule's length comes off, and the goto is from the slot now on top.
// Whether a push now finds the stack full, as the parser's pushes check.
bool Full(FastSearch& f, const StackView& v) {
  if (v.base_top + v.count < kStackLimit) return false;
  f.fills = true;
  return true;
}

void Reduce(FastSearch& f, StackView& v, int rule) {
  const int length = f.t.RuleLength[rule];
  v.own[v.count++] = v.state;
  int from;
  if (length <= v.count) {
    v.count -= length;
  } else {
    v.base_top -= length - v.count;
    v.count = 0;
  }
  if (v.count > 0) {
    from = v.own[v.count - 1];
  } else {
    f.low = std::min(f.low, v.base_top);
    from = f.base[v.base_top];
  }
  v.state = f.t.goto_on[static_cast<std::size_t>(from * kNonterminalCount + f.t.RuleLhs[rule])];
}

void FollowChain(FastSearch& f, int saved_state, int saved_top) {
  StackView v;
  v.state = saved_state;
  v.base_top = saved_top;
  for (;;) {
    ChainStep& step = f.chain[f.chain_length++];
    step.state = v.state;
    step.base_top = v.base_top;
    step.count = v.count;
    std::copy(v.own, v.own + v.count, step.own);
    const int rule = f.t.DefaultReduction[v.state];
    if (rule <= 0 || f.chain_length == kMaxChain) break;
    Reduce(f, v, rule);
  }
  // The terminals given a first step so far, as bits.
  static_assert(kTerminalCount <= 64);
  std::uint64_t shifted = 0;
  for (int i = 0; i < f.chain_length; ++i) {
    const int s = f.chain[i].state;
    for (int k = f.t.shift_start[s]; k < f.t.shift_start[s + 1]; ++k) {
      const int to = f.t.ShiftTargets[k];
      const int terminal = f.t.AccessingSymbol[to];
      if ((shifted >> terminal & 1) != 0) continue;
      shifted |= std::uint64_t{1} << terminal;
      f.first_step[terminal] = i;
      f.target[terminal] = to;
    }
  }
  int group_step[kTerminalCount];
  int group_class[kTerminalCount];
  f.expected_count = f.group_count = 0;
  for (; shifted != 0; shifted &= shifted - 1) {
    const int terminal = std::countr_zero(shifted);
    const int step = f.first_step[terminal];
    f.expected[f.expected_count++] = terminal;
    const int state_class = f.t.state_class[f.target[terminal]];
    int g = 0;
    while (g < f.group_count && (group_step[g] != step || group_class[g] != state_class)) ++g;
    if (g == f.group_count) {
      group_step[g] = step;
      group_class[g] = state_class;
      ++f.group_count;
    }
    f.group_of[terminal] = g;
  }
}

// A trial from a chain step with the look-ahead given: the shifts it makes,
// plus one when it reaches acceptance first, as TrialShifts counts them.
int RunTrial(FastSearch& f, const ChainStep& from, int lookahead, Stream& stream, int next) {
  StackView v;
  v.state = from.state;
  v.base_top = from.base_top;
  v.count = from.count;
  std::copy(from.own, from.own + from.count, v.own);
  int count = 0;
  for (;;) {
    const int to = f.t.shift_on[static_cast<std::size_t>(v.state * kTerminalCount + lookahead)];
    if (to >= 0) {
      if (Full(f, v)) return count;
      v.own[v.count++] = v.state;
      v.state = to;
      if (++count == f.limit) return count;
      lookahead = TerminalAt(f.c, stream, next++);
      continue;
    }
    const int rule = f.t.DefaultReduction[v.state];
    if (rule <= 0) return rule == 0 ? count + 1 : count;
    if (Full(f, v)) return count;
    Reduce(f, v, rule);
  }
}

// TryTerminals of the fast search: the same best score and lowest terminal.
TrialResult TryTerminalsFast(FastSearch& f, Stream& stream, int bias) {
  bool known[kTerminalCount] = {};  // by group
  int scores[kTerminalCount];
  TrialResult best{0, 0};
  for (int i = 0; i < f.expected_count; ++i) {
    const int terminal = f.expected[i];
    // Later terminals can only tie with a trial that reached the limit.
    if (best.score == bias + f.limit && !f.exhaustive) break;
    const int g = f.group_of[terminal];
    if (!known[g]) {
      scores[g] = bias + RunTrial(f, f.chain[f.first_step[terminal]], terminal, stream, 0);
      known[g] = true;
    }
    if (scores[g] > best.score) best = TrialResult{terminal, scores[g]};
  }
  return best;
}

// Whether the fast search may decide: its chain steps hold what the
// reductions from the saved state push, and its streams the terminals a
// trial reads.
bool FastSearchApplies(const Compile& c) {
  const ParseTables& t = Tables();
  const Parser& p = c.parser;
  const int limit = c.repair.TrialLength;
  if (c.repair.plain_search || t.reduction_growth < 0 || t.reduction_growth + 1 > kChainSlots)
    return false;
  return limit >= 1 && limit <= kTrialLength && p.log_end + 1 < kMaxChain;
}

// Whether the tables bound how far any trial can grow the stack below its
// limit, so that trials may be skipped.
bool StackStaysBelowLimit(const Compile& c) {
  const ParseTables& t = Tables();
  const Parser& p = c.parser;
  int top = p.top;
  for (int i = 1; i <= p.log_end; ++i) top += t.RuleLength[p.ReductionLog[i].rule] - 1;
  return top + (c.repair.TrialLength + 1) * (t.reduction_growth + 1) < kStackLimit;
}

void NoVisit(Compile&, int) {}

bool Recall(FastSearch& f, const RememberedDecision& m, RepairDecision& decision) {
  const Repair& r = f.c.repair;
  if (!m.used || m.state != r.SavedState || m.top != r.SavedTop || m.trial_length != f.limit)
    return false;
  if (m.at_end != (f.c.lexer.ScriptText[r.SavedToken.start] == kEndOfText)) return false;
  if (!std::equal(m.slots, m.slots + (m.top - m.low + 1), f.base + m.low)) return false;
  for (int k = 0; k < m.from_start_count; ++k) {
    if (TerminalAt(f.c, f.start_stream, k) != m.from_start[k]) return false;
  }
  for (int k = 0; k < m.from_end_count; ++k) {
    if (TerminalAt(f.c, f.end_stream, k) != m.from_end[k]) return false;
  }
  decision = m.decision;
  return true;
}

void Remember(FastSearch& f, bool at_end, const RepairDecision& decision) {
  Repair& r = f.c.repair;
  if (r.SavedTop - f.low + 1 > kRememberedSlots) return;
  RememberedDecision& m = r.remembered[r.remembered_next];
  r.remembered_next = (r.remembered_next + 1) % kRememberedDecisions;
  m.used = true;
  m.state = r.SavedState;
  m.top = r.SavedTop;
  m.at_end = at_end;
  m.trial_length = f.limit;
  m.low = f.low;
  std::copy(f.base + f.low, f.base + r.SavedTop + 1, m.slots);
  m.from_start_count = f.start_stream.used;
  m.from_end_count = f.end_stream.used;
  for (int k = 0; k < m.from_start_count; ++k) m.from_start[k] = TerminalAt(f.c, f.start_stream, k);
  for (int k = 0; k < m.from_end_count; ++k) m.from_end[k] = TerminalAt(f.c, f.end_stream, k);
  m.decision = decision;
}

RepairDecision Choose(const Scores& scores);

// The expected terminals and the stack copy of the plain search, after the
// fast search has undone the logged reductions: the chain's states are the
// states those reductions went through.
void SavePlainState(FastSearch& f) {
  Repair& r = f.c.repair;
  for (bool& flag : r.ExpectedTerminals) flag = false;
  for (int i = 0; i < f.chain_length; ++i) AddShiftableTerminals(f.c, f.chain[i].state);
  const Parser& p = f.c.parser;
  for (int i = 0; i <= r.SavedTop; ++i) r.StackSnapshot[i] = p.ParseStack[i];
}

RepairDecision FastDecision(Compile& c) {
  Repair& r = c.repair;
  const bool exhaustive = !StackStaysBelowLimit(c);
  UndoLoggedReductions(c, NoVisit);
  r.SavedTop = c.parser.top;
  r.SavedState = c.parser.CurrentState;

  FastSearch f(c, r.TrialLength, exhaustive);
  f.from_start.next = r.SavedToken.start;
  f.start_stream.terms = &f.from_start;
  // The terminals after the offending token are those after its first one
  // read again from its start, when that one ends where it did.
  if (r.SavedToken.end == r.SavedToken.start) {
    f.end_stream = Stream{&f.from_start, 0, 0};
  } else {
    Stream probe{&f.from_start, 0, 0};
    TerminalAt(c, probe, 0);
    if (f.from_start.end[0] == r.SavedToken.end) {
      f.end_stream = Stream{&f.from_start, 1, 0};
    } else {
      f.from_end.next = r.SavedToken.end;
      f.end_stream = Stream{&f.from_end, 0, 0};
    }
  }

  RepairDecision decision;
  for (const RememberedDecision& m : r.remembered) {
    f.start_stream.used = f.end_stream.used = 0;
    if (Recall(f, m, decision)) return decision;
  }
  f.start_stream.used = f.end_stream.used = 0;
  f.low = r.SavedTop;

  FollowChain(f, r.SavedState, r.SavedTop);
  Scores s;
  s.at_end = c.lexer.ScriptText[r.SavedToken.start] == kEndOfText;
  const int limit = f.limit;
  if (!s.at_end) {
    // Deletion scores up to limit + 1, replacement up to limit, insertion
    // up to limit - 1; a kind that cannot win is left at -1.
    s.deletion = 1 + RunTrial(f, f.chain[0], TerminalAt(c, f.end_stream, 0), f.end_stream, 1);
    if (s.deletion < limit || exhaustive) s.replacement = TryTerminalsFast(f, f.end_stream, 0);
  }
  if (std::max(s.replacement.score, s.deletion) < limit - 1 || exhaustive)
    s.insertion = TryTerminalsFast(f, f.start_stream, -1);
  if (f.fills) {
    // Some trial of the plain search fills the stack: it runs them all, in
    // its order, from the lexer as the repair found it, and stops the
    // compile at that one.
    SavePlainState(f);
    RewindLexer(c.lexer, r.SavedToken, r.SavedLine);
    return Choose(PlainTrials(c));
  }
  decision = Choose(s);
  Remember(f, s.at_end, decision);
  return decision;
}

// ---- The choice and its report, the same for both searches.

RepairDecision Choose(const Scores& scores) {
  TrialResult insertion = scores.insertion;
  TrialResult replacement = scores.replacement;
  int deletion = scores.deletion;
  if (scores.at_end && insertion.score < 1) return RepairDecision{RepairKind::kGiveUp, 0};
  // On equal scores deletion beats replacement, and replacement insertion.
  if (insertion.score == replacement.score) insertion.score = -1;
  if (insertion.score == deletion) insertion.score = -1;
  if (replacement.score == deletion) replacement.score = -1;
  int best = std::max(insertion.score, std::max(replacement.score, deletion));
  if (best == insertion.score) return RepairDecision{RepairKind::kInsertion, insertion.terminal};
  if (best == replacement.score)
    return RepairDecision{RepairKind::kReplacement, replacement.terminal};
  return RepairDecision{RepairKind::kDeletion, 0};
}

bool Apply(Compile& c, const RepairDecision& decision) {
  const Repair& r = c.repair;
  switch (decision.kind) {
    case RepairKind::kGiveUp:
      ReportError(c, kUnexpectedEndOfFile, nullptr, r.SavedToken);
      return false;
    case RepairKind::kInsertion:
      SetLookahead(c.parser, decision.terminal);
      ResumeScanAt(c.lexer, r.SavedToken.start);
      ReportError(c, kExpected, kTerminalNames[decision.terminal], r.SavedToken);
      return true;
    case RepairKind::kReplacement:
      SetLookahead(c.parser, decision.terminal);
      ReportError(c, kExpected, kTerminalNames[decision.terminal], r.SavedToken);
      return true;
    case RepairKind::kDeletion:
      ReportError(c, kUnexpected, r.SavedToken);
      ReadLookahead(c);
      return true;
  }
  return false;
}

}  // namespace

bool RepairSyntaxError(Compile& c) {
  Repair& r = c.repair;
  r.SavedToken = c.lexer.CurrentToken;
  r.SavedLine = c.lexer.LineNumber;
  r.SavedShifted = c.parser.ShiftedToken;
  BeginTrials(c.parser);

  RepairDecision decision = FastSearchApplies(c) ? FastDecision(c) : Choose(PlainSearch(c));
  EndTrials(c.parser, r.SavedShifted);
  RewindLexer(c.lexer, r.SavedToken, r.SavedLine);
  if (r.decisions != nullptr) r.decisions->push_back(decision);
  const bool going_on = Apply(c, decision);
  if (c.outline != nullptr) NoteRepair(c, decision, r.SavedToken);
  return going_on;
}

}  // namespace kora

// SPDX-License-Identifier: MIT
// Syntax error repair: at a token the parser cannot take, tries inserting a
// terminal before it, reading it as another terminal and deleting it, each
// in a silent trial parse, and goes on with the change that gets furthest.
#pragma once

#include <cstdint>
#include <vector>

#include "lexer.h"
#include "parser.h"
#include "symbols.h"

namespace kora {

struct Compile;

inline constexpr const char kExpected[] = "Expected '%s'.";
inline constexpr const char kUnexpected[] = "Unexpected '%s'.";

// Shifts a trial parse may make before it counts as a success.
inline constexpr std::int32_t kTrialLength = 10;

// The change a repair chose, as tests compare the two searches by it.
enum class RepairKind : std::uint8_t { kGiveUp, kInsertion, kReplacement, kDeletion };
struct RepairDecision {
  RepairKind kind = RepairKind::kGiveUp;
  int terminal = 0;  // the inserted or replacing terminal
  bool operator==(const RepairDecision&) const = default;
};

// Terminals the fast search reads ahead of a repair, at most: a trial reads
// one after each of its shifts but the last.
inline constexpr int kUpcomingTerminals = kTrialLength + 1;
// Stack slots below the top a remembered decision may depend on.
inline constexpr int kRememberedSlots = 12;
inline constexpr int kRememberedDecisions = 4;

// A decision of the fast search with everything it was made from: the
// parser state and stack top after the last shift, the stack slots its
// trials read, whether the offending token was the end of the text, and the
// terminals its trials read from the start and from the end of that token.
// A repair where all of these are the same makes the same decision.
struct RememberedDecision {
  bool used = false;
  int state = 0;
  int top = 0;
  bool at_end = false;
  int trial_length = 0;
  int low = 0;  // the lowest stack slot read
  int slots[kRememberedSlots] = {};
  int from_start_count = 0;
  int from_end_count = 0;
  int from_start[kUpcomingTerminals] = {};
  int from_end[kUpcomingTerminals] = {};
  RepairDecision decision;
};

struct Repair {
  Span SavedToken;
  std::int32_t SavedLine = 0;
  Span SavedShifted;
  int SavedState = 0;
  int SavedTop = 0;
  int StackSnapshot[kStackSlots] = {};
  bool ExpectedTerminals[kTerminalCount] = {};
  std::int32_t TrialScore[kTerminalCount] = {};
  std::int32_t TrialLength = kTrialLength;
  // Runs every trial in order, each on a copy of the stack, instead of the
  // fast search (which must decide as this plain search does).
  bool plain_search = false;
  // When set, each repair's decision is appended (tests).
  std::vector<RepairDecision>* decisions = nullptr;
  // The fast search's last decisions, replaced oldest first.
  RememberedDecision remembered[kRememberedDecisions];
  int remembered_next = 0;
};

// Reports the chosen change as one error and sets up the parser and the
// lexer to go on; false when the parse must be given up (only at the end of
// the text).
bool RepairSyntaxError(Compile& c);

}  // namespace kora

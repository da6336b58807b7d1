// SPDX-License-Identifier: MIT
// The table generator: derives the parse automaton from the grammar and
// writes it as C++ data, which the compiler is built with.
#include <cstdio>
#include <string>
#include <vector>

#include "grammar.h"

namespace {

// Sixteen values go on a row: i = 0 and i = 16 each open a new line, the others follow a space.
// Every value is followed by a comma, the last too, which a C++ initializer list allows.
void PutArray(std::FILE* out, const char* name, const int* values, std::size_t count) {
  std::fprintf(out, "const int %s[] = {", name);
  for (std::size_t i = 0; i < count; ++i)
    std::fprintf(out, "%s%d,", i % 16 == 0 ? "\n    " : " ", values[i]);
  std::fprintf(out, "\n};\n");
}

void PutArray(std::FILE* out, const char* name, const std::vector<int>& values) {
  PutArray(out, name, values.data(), values.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage; 1 means the grammar or the output file failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: kora_tablegen OUTPUT\n");
    return 2;
  }
  const kora::ParseTables t = kora::BuildTables();
  // Checked before any file is opened, so a conflicting grammar leaves an existing output
  // untouched.
  if (t.reduce_conflicts != 0) {
    std::fprintf(stderr, "kora_tablegen: %d states with two completed items\n", t.reduce_conflicts);
    return 1;
  }
  // Written next to the target and renamed over it only at the end, so a run that stops halfway
  // leaves no partial table under the final name.
  std::string temp = std::string(argv[1]) + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "w");
  if (out == nullptr) {
    std::perror(temp.c_str());
    return 1;
  }
  std::fprintf(out, "// Written by kora_tablegen from the grammar; not to be edited.\n");
  std::fprintf(out, "const int kStateCount = %d;\n", t.state_count);
  PutArray(out, "kAccessingSymbol", t.AccessingSymbol);
  PutArray(out, "kShiftStart", t.shift_start);
  PutArray(out, "kShiftTargets", t.ShiftTargets);
  PutArray(out, "kGotoStart", t.goto_start);
  PutArray(out, "kGotoTargets", t.GotoTargets);
  PutArray(out, "kDefaultReduction", t.DefaultReduction);
  PutArray(out, "kShiftOn", t.shift_on);
  PutArray(out, "kGotoOn", t.goto_on);
  // The rule arrays are passed with an explicit count, kRuleCount, one entry per rule.
  PutArray(out, "kRuleLength", t.RuleLength, kora::kRuleCount);
  PutArray(out, "kRuleLhs", t.RuleLhs, kora::kRuleCount);
  PutArray(out, "kRuleAction", t.RuleAction, kora::kRuleCount);
  PutArray(out, "kStateClass", t.state_class);
  std::fprintf(out, "const int kReductionGrowth = %d;\n", t.reduction_growth);
  // Closing flushes what is still buffered, so it can fail by itself; the rename is then skipped.
  bool ok = std::fclose(out) == 0;
  if (!ok || std::rename(temp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

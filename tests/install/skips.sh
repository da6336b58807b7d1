#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/test on a scratch test tree run by the real ctest in parallel:
# scripts that skip with exit 77 (saying "SKIP:", "skipped:" or only why), a
# GoogleTest case that skips, a test that passes and one that fails. The
# summary names the four skips with their reasons and nothing else, and the
# exit code is ctest's.
source "$(dirname "$0")/common.sh"
tree=$work/tree
mkdir -p "$tree"
cat >"$tree/CTestTestfile.cmake" <<'CTEST'
add_test(script.skips "/bin/sh" "-c" "echo 'some output'; echo 'SKIP: the editor is not installed'; exit 77")
set_tests_properties(script.skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(Suite.Skips "/bin/sh" "-c" "printf '[ RUN      ] Suite.Skips\\na_test.cc:12: Skipped\\nchromium is not installed\\n\\n[  SKIPPED ] Suite.Skips (0 ms)\\n'")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(lower.skips "/bin/sh" "-c" "echo 'skipped: node is not installed'; exit 77")
add_test(quiet.skips "/bin/sh" "-c" "echo 'first'; echo 'no browser here'; exit 77")
set_tests_properties(lower.skips quiet.skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(plain.passes "/bin/sh" "-c" "echo 'SKIP: not really'")
add_test(plain.fails "/bin/sh" "-c" "exit 3")
CTEST

status=0
"$src/tools/test" "$tree" -j 4 >"$work/out" 2>&1 || status=$?
[ "$status" != 0 ] || { cat "$work/out"; fail "a failed test gave exit code 0"; }
sed -n '/^Skipped tests and why:$/,$p' "$work/out" >"$work/summary"
cat >"$work/want" <<'WANT'
Skipped tests and why:
  Suite.Skips: chromium is not installed
  lower.skips: node is not installed
  quiet.skips: no browser here
  script.skips: the editor is not installed
WANT
sort "$work/summary" | cmp -s - <(sort "$work/want") || { cat "$work/out"; fail "the summary is not the four skips"; }

# No skip, no summary.
rm "$tree/CTestTestfile.cmake"
echo 'add_test(plain.passes "/bin/true")' >"$tree/CTestTestfile.cmake"
"$src/tools/test" "$tree" >"$work/out" 2>&1 || { cat "$work/out"; fail "a passing run failed"; }
! grep -q 'Skipped tests' "$work/out" || fail "a run without skips printed a summary"
echo "tools/test: the skips with their reasons, the exit code ctest's"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without GoogleTest the tree still configures, builds and installs the
# programs, says once that the tests are not built, and leaves ctest one
# test that fails with that reason rather than a suite that passes empty.
# Arguments after the two trees: the C++ compiler and the CMake generator.
source "$(dirname "$0")/common.sh"
compiler=$3
generator=$4

scratch=$work/build
cmake -S "$src" -B "$scratch" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure without GoogleTest failed"; }
said=$(grep -c 'tests are not built' "$work/configure.log" || true)
[ "$said" = 1 ] || { cat "$work/configure.log"; fail "configure said $said times that the tests are not built"; }

cmake --build "$scratch" -j 6 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "build without GoogleTest failed"; }
# The README's first command, from the build on.
(cd "$src" && "$scratch/kora/kora" examples/default "$work/default") >/dev/null || fail "kora cannot compile the example keymap"
[ -s "$work/default.KRB" ] || fail "kora wrote no configuration file"

cmake --install "$scratch" --prefix "$work/prefix" >/dev/null || fail "install without GoogleTest failed"
run_programs "$work/prefix/bin" "$work/prefix/share"

status=0
ctest --test-dir "$scratch" --output-on-failure >"$work/ctest.log" 2>&1 || status=$?
[ "$status" != 0 ] || { cat "$work/ctest.log"; fail "ctest passes in a tree built without GoogleTest"; }
grep -q 'GoogleTest was not found' "$work/ctest.log" || { cat "$work/ctest.log"; fail "ctest does not say why it fails"; }
echo "configured, built and installed without GoogleTest; ctest fails with the reason"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed Vim files detect a script, load without errors and
# highlight what the compiler reads (see vim_check.vim).
source "$(dirname "$0")/common.sh"
command -v vim >/dev/null || skip "vim is not installed"
vim --version | grep -q '+syntax' || skip "this vim has no syntax highlighting"

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "install failed"
# The compiler's own table of built-in commands, with each one's kind.
"$build/editors/kora_words" | awk '$1 ~ /-command$/ { print $2, $1 }' >"$work/commands"
all=$(command_count kCommandCount)
[ -n "$all" ] || fail "no command count in format/command_names.h"
[ "$(wc -l <"$work/commands")" = "$all" ] || fail "kora_words lists $(wc -l <"$work/commands") command names, not $all"

status=0
VIMFILES=$work/prefix/share/vim/vimfiles SCRIPT=$src/examples/default.krs COMMANDS=$work/commands \
  REPORT=$work/report HOME=$work \
  vim -es -N -u NONE -i NONE -S "$(dirname "$0")/vim_check.vim" </dev/null >"$work/vim.out" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  cat "$work/vim.out" "$work/report" 2>/dev/null
  fail "vim exited with $status"
fi
echo "vim loaded the syntax file on default.krs and checked $(wc -l <"$work/commands") commands"

#!/usr/bin/env bash
# Emacs runs `compile' on a script with three errors and visits them with
# `next-error' (compile_check.el).
source "$(dirname "$0")/common.sh"
command -v emacs >/dev/null || skip "emacs is not installed"

status=0
emacs --batch -Q -L "$prefix/share/emacs/site-lisp" -l "$here/compile_check.el" </dev/null >"$work/editor.out" 2>&1 ||
  status=$?
check_run emacs "$status"
echo "emacs: compile gave the three errors of each script, next-error visited them"

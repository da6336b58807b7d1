#!/usr/bin/env bash
# krs-mode is chosen for scripts and highlights a table of cases
# (font_check.el).
source "$(dirname "$0")/common.sh"
command -v emacs >/dev/null || skip "emacs is not installed"

printf 'a : CursorUp;\n' >"$scratch/KEYS.KRS"
status=0
emacs --batch -Q -L "$prefix/share/emacs/site-lisp" -l "$here/font_check.el" </dev/null >"$work/editor.out" 2>&1 ||
  status=$?
check_run emacs "$status"
echo "emacs: krs-mode chosen for scripts, every case highlighted as expected"

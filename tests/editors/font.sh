#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# krs-mode is chosen for scripts and highlights a table of cases
# (font_check.el).
source "$(dirname "$0")/common.sh"
command -v emacs >/dev/null || skip "emacs is not installed"

printf 'a : CursorUp;\n' >"$scratch/KEYS.KRS"
run_check emacs font_check
echo "emacs: krs-mode chosen for scripts, every case highlighted as expected"

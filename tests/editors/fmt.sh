#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layout commands in the real editors (fmt_check.vim, fmt_check.el):
# :KoraFmt and gq through 'formatprg' in Vim and Neovim, krs-format-buffer
# in Emacs, on a loose script and on one with errors. The first argument
# after the trees is the editor: vim, nvim or emacs.
source "$(dirname "$0")/common.sh"
editor=$3
command -v "$editor" >/dev/null || skip "$editor is not installed"

printf '%s\n' '/* keys */' 'a:cursorup;' 'ctrl-b : undo; /* back */' >"$scratch/loose.krs"
printf '%s\n' '/* keys */' 'a      : CursorUp;' 'CTRL-b : UnDo; /* back */' >"$scratch/tidy.krs"
case $editor in
  emacs) run_check emacs fmt_check ;;
  *) run_check "$editor" fmt_check ;;
esac
echo "$editor: the script was laid out, the one with errors left as it was"

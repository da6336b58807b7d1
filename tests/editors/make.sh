#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Vim and Neovim run :make on a script with three errors (make_check.vim);
# the first argument after the trees is the editor, vim or nvim.
source "$(dirname "$0")/common.sh"
editor=$3
command -v "$editor" >/dev/null || skip "$editor is not installed"

if [ "$editor" = vim ]; then
  vim --version | grep -q '+quickfix' || skip "this vim has no quickfix list"
fi
run_check "$editor" make_check
echo "$editor: :make gave the three entries of each script, :cnext visited them"

#!/usr/bin/env bash
# Vim and Neovim run :make on a script with three errors (make_check.vim);
# the first argument after the trees is the editor, vim or nvim.
source "$(dirname "$0")/common.sh"
editor=$3
command -v "$editor" >/dev/null || skip "$editor is not installed"

status=0
if [ "$editor" = vim ]; then
  vim --version | grep -q '+quickfix' || skip "this vim has no quickfix list"
  # As README tells a user of another prefix: the vimfiles on 'runtimepath'.
  vim -es -N -u NONE -i NONE --cmd "set runtimepath^=$prefix/share/vim/vimfiles" \
    -S "$here/make_check.vim" </dev/null >"$work/editor.out" 2>&1 || status=$?
else
  # Neovim finds share/nvim/site through XDG_DATA_DIRS, as it does for /usr
  # and /usr/local.
  XDG_DATA_DIRS=$prefix/share XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    nvim --headless -u NONE -i NONE -n -S "$here/make_check.vim" </dev/null >"$work/editor.out" 2>&1 || status=$?
fi
check_run "$editor" "$status"
echo "$editor: :make gave the three entries of each script, :cnext visited them"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs Neovim headless with the client script against kora-lsp.
#   neovim.sh SERVER CLIENT.lua
# Exit code 77 when Neovim is not installed.
set -u
server=$1
client=$2
if ! command -v nvim >/dev/null; then
  echo "SKIP: nvim is not installed (Debian: neovim)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/keys.krs" <<'KRS'
MACRO mark SetMark(1); CursorUp END;
CTRL-k + b : mark;
a : Nothing;
b : Curs
KRS
# No user configuration, no shada file, no swap file; the home is scratch.
HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work \
  KORA_LSP=$server KORA_SCRIPT=$work/keys.krs \
  timeout 50 nvim --headless -u NONE -i NONE -n -c "luafile $client" </dev/null
status=$?
[ $status -eq 124 ] && echo "FAIL: Neovim did not finish"
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a real editor's language client with a client script against
# kora-lsp, on a script of errors, a macro, a missing ";" the compiler
# repairs before a use of the macro, and a command half written.
#   client.sh neovim|emacs SERVER CLIENT
# Exit code 77 when the editor (or Emacs' eglot) is not installed.
set -u
editor=$1
server=$2
client=$3
case $editor in
  neovim)
    if ! command -v nvim >/dev/null; then
      echo "SKIP: nvim is not installed (Debian: neovim)"
      exit 77
    fi
    ;;
  emacs)
    if ! command -v emacs >/dev/null; then
      echo "SKIP: emacs is not installed (Debian: emacs-nox)"
      exit 77
    fi
    if ! emacs --batch --eval "(require 'eglot)" >/dev/null 2>&1; then
      echo "SKIP: eglot is not available (built in from Emacs 29; Debian: elpa-eglot)"
      exit 77
    fi
    ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/keys.krs" <<'KRS'
MACRO mark SetMark(1); CursorUp END;
CTRL-k + b : mark;
a : Nothing;
c : CursorUp
d : mark;
b : Curs
KRS
export HOME=$work KORA_LSP=$server KORA_SCRIPT=$work/keys.krs
case $editor in
  # No user configuration, no shada file, no swap file; the home is scratch.
  neovim)
    XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work \
      timeout 50 nvim --headless -u NONE -i NONE -n -c "luafile $client" </dev/null
    ;;
  # No init file of the user's (-q); the site files, which load packages, stay.
  emacs) timeout 50 emacs --batch -q -l "$client" </dev/null ;;
esac
status=$?
[ $status -eq 124 ] && echo "FAIL: $editor did not finish"
exit $status

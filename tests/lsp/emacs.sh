#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs Emacs in batch mode with eglot and the client script against kora-lsp.
#   emacs.sh SERVER CLIENT.el
# Exit code 77 when Emacs or eglot is not installed.
set -u
server=$1
client=$2
if ! command -v emacs >/dev/null; then
  echo "SKIP: emacs is not installed (Debian: emacs-nox)"
  exit 77
fi
if ! emacs --batch --eval "(require 'eglot)" >/dev/null 2>&1; then
  echo "SKIP: eglot is not available (built in from Emacs 29; Debian: elpa-eglot)"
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
# No init file of the user's (-q); the site files, which load packages, stay.
HOME=$work KORA_LSP=$server KORA_SCRIPT=$work/keys.krs \
  timeout 50 emacs --batch -q -l "$client" </dev/null
status=$?
[ $status -eq 124 ] && echo "FAIL: Emacs did not finish"
exit $status

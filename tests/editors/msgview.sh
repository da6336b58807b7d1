#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# msgview's lines for streams from all three filters load into the editor's
# list of errors with the right entries: each positioned message opens its
# file (which exists) at its line; a message of no file is a message
# without a file. The argument after the trees is the editor: vim, nvim or
# emacs (msgview_check.vim, msgview_check.el).
source "$(dirname "$0")/common.sh"
editor=$3
command -v "$editor" >/dev/null || skip "$editor is not installed"

# The files the messages name, long enough for every line named.
for file in dialog.rc 'my file.rc' lead.rc lib.def 'my lib.def'; do
  seq 1 40 >"$scratch/$file"
done
printf 'Error early thing\nError dialog.rc 27: Invalid control class\nError general after\n' >"$work/hrc.in"
printf 'my file.rc(14) : undefined keyword\r\n lead.rc(3) RC: x\n' >"$work/prc.in"
printf 'Error lib.def: Bad keyword\nWarning my lib.def: w\nDOS-reported error: File not found\n' >"$work/lib.in"
for filter in hrc prc lib; do
  "${filter}filt" <"$work/$filter.in" | msgview >"$scratch/$filter.out" || fail "${filter}filt | msgview failed"
done

# stream|file (none for a message of no file)|line|text as the quickfix list
# shows it
cat >"$work/expected" <<'TABLE'
hrc|||msgview: Error early thing
hrc|dialog.rc|27|  Invalid control class
hrc|dialog.rc|1| Error general after
prc|my file.rc|14|  undefined keyword
prc|lead.rc|3|  x
lib|lib.def|1|  Bad keyword
lib|my lib.def|1|  w
lib|||msgview:  File not found
TABLE
export EXPECTED=$work/expected

run_check "$editor" msgview_check
echo "$editor: msgview's lines of the three filters gave the expected entries"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The word lists of the installed Vim syntax file and Emacs mode are the
# compiler's own tables, as kora_words prints them: every word, no other,
# in the table's order.
source "$(dirname "$0")/common.sh"

"$build/editors/kora_words" >"$work/words" || fail "kora_words failed"
list() { awk -v kind="$1" '$1 == kind { print $2 }' "$work/words"; }
editor=$(command_count kEditorCommandCount)
all=$(command_count kCommandCount)
[ -n "$editor" ] && [ -n "$all" ] || fail "no command counts in format/command_names.h"
environment=$((all - editor))
[ "$(list editor-command | wc -l)" = "$editor" ] || fail "kora_words lists $(list editor-command | wc -l) editor commands, not $editor"
[ "$(list environment-command | wc -l)" = "$environment" ] || fail "kora_words lists $(list environment-command | wc -l) environment commands, not $environment"

# The words of one "syntax keyword GROUP" statement, continuation lines
# included.
vim_words() {
  awk -v group="$1" '
    $1 == "syntax" && $2 == "keyword" { inside = ($3 == group); for (i = 4; i <= NF; ++i) if (inside) print $i; next }
    inside && $1 == "\\" { for (i = 2; i <= NF; ++i) print $i; next }
    { inside = 0 }' "$prefix/share/vim/vimfiles/syntax/krs.vim"
}
for pair in keyword:krsKeyword modifier:krsModifier key:krsNamedKey \
  editor-command:krsEditorCommand environment-command:krsEnvironmentCommand; do
  kind=${pair%%:*} group=${pair#*:}
  [ "$(vim_words "$group")" = "$(list "$kind")" ] || fail "syntax/krs.vim: $group differs from the compiler's $kind list:
$(diff <(list "$kind") <(vim_words "$group"))"
done

if command -v emacs >/dev/null; then
  emacs --batch -Q -L "$prefix/share/emacs/site-lisp" --eval "(progn (require 'krs-mode)
      (dolist (pair '((keyword . krs-keywords) (modifier . krs-modifiers) (key . krs-named-keys)
                      (editor-command . krs-editor-commands) (environment-command . krs-environment-commands)))
        (dolist (word (symbol-value (cdr pair))) (princ (format \"%s %s\n\" (car pair) word)))))" \
    >"$work/emacs-words" 2>"$work/emacs.err" || { cat "$work/emacs.err"; fail "emacs could not list krs-mode's words"; }
  grep -v '^function-key ' "$work/words" >"$work/table-words"
  cmp -s "$work/table-words" "$work/emacs-words" || fail "krs-mode.el's word lists differ from the compiler's:
$(diff "$work/table-words" "$work/emacs-words")"
  echo "the Vim syntax file and krs-mode.el hold the compiler's $(wc -l <"$work/table-words") words"
else
  echo "the Vim syntax file holds the compiler's words; emacs is not installed, krs-mode.el not checked"
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs an editor set-up as a document gives it, on an installed kit:
#   snippets.sh SRC BUILD FORM DOC [expect-failure]
# FORM is vim (a ~/.vimrc line), vim-pack (shell commands that make the
# kit a Vim package), nvim, nvim-0.8, emacs (init files that start kora-lsp)
# or emacs-mode (an init file that loads krs-mode); DOC a Markdown file or
# manual page (relative to SRC) holding the snippet marked FORM. The
# snippet's prefix (/usr/local or ~/.local) becomes the scratch one; the
# snippet becomes the editor's init file (or runs in bash, for vim-pack),
# the editor opens Other.Krs (a script with an error) and the check of the
# form says what must hold. With expect-failure the check must fail: a
# broken copy of a snippet proves that the check notices.
source "$(dirname "$0")/common.sh"
source "$here/snippet.sh"
form=$3
doc=$4
expect=${5:-pass}
case $doc in /*) ;; *) doc=$src/$doc ;; esac

case $form in
  vim | vim-pack) command -v vim >/dev/null || skip "vim is not installed (Debian: vim)" ;;
  nvim | nvim-0.8)
    command -v nvim >/dev/null || skip "nvim is not installed (Debian: neovim)"
    if [ "$form" = nvim-0.8 ] &&
      ! nvim --headless -u NONE -i NONE -n +'lua if vim.lsp.start == nil then os.exit(1) end' +q </dev/null >/dev/null 2>&1; then
      skip "this form needs Neovim 0.8 or later; the installed one is $(nvim --version | head -n 1)"
    fi ;;
  emacs-mode) command -v emacs >/dev/null || skip "emacs is not installed (Debian: emacs-nox)" ;;
  emacs)
    command -v emacs >/dev/null || skip "emacs is not installed (Debian: emacs-nox)"
    emacs --batch --eval "(require 'eglot)" >/dev/null 2>&1 ||
      skip "eglot is not available (built in from Emacs 29; Debian: elpa-eglot)" ;;
  *) fail "unknown form $form" ;;
esac
if [ "$form" = nvim ] || [ "$form" = nvim-0.8 ] || [ "$form" = emacs ]; then
  [ -x "$prefix/bin/kora-lsp" ] || skip "kora-lsp is not built (nlohmann-json is missing)"
fi

snippet=$(extract_snippet "$doc" "$form")
[ -n "$snippet" ] || fail "$doc holds no snippet marked $form"
printf '%s\n' "$snippet" | sed "s|/usr/local|$prefix|g; s|~/\.local|$prefix|g" >"$work/snippet"

# The script: one error on line 2 (a command that does not exist), a macro
# used on line 4, and a name in mixed case, which the editors must still
# see as a script.
export SCRIPT=$scratch/Other.Krs SNIPPET_FORM=$form
printf '%s\n' '/* a script */' 'a : NoSuchCommand;' 'MACRO mark SetMark(1); CursorUp END;' 'b : mark;' >"$SCRIPT"

status=0
case $form in
  vim | vim-pack)
    # The snippet's line, then what a ~/.vimrc has after it; or the
    # snippet's commands, which make a package Vim loads after the vimrc.
    if [ "$form" = vim ]; then
      cp "$work/snippet" "$work/vimrc"
    else
      (cd "$HOME" && bash -e "$work/snippet") >"$work/editor.out" 2>&1 ||
        { cat "$work/editor.out"; fail "the commands of the snippet failed"; }
      : >"$work/vimrc"
    fi
    printf '%s\n' 'filetype plugin on' 'syntax on' >>"$work/vimrc"
    timeout 60 vim -es -N -i NONE -u "$work/vimrc" -S "$here/snippet_check.vim" "$SCRIPT" \
      </dev/null >"$work/editor.out" 2>&1 || status=$?
    ;;
  nvim | nvim-0.8)
    mkdir -p "$work/config/nvim"
    cp "$work/snippet" "$work/config/nvim/init.lua"
    XDG_DATA_DIRS=$prefix/share XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
      timeout 60 nvim --headless -i NONE -n -c "luafile $here/snippet_check.lua" "$SCRIPT" \
      </dev/null >"$work/editor.out" 2>&1 || status=$?
    ;;
  emacs-mode)
    cp "$work/snippet" "$work/init.el"
    timeout 60 emacs --batch -q -l "$work/init.el" -l "$here/check.el" -l "$here/snippet_check.el" \
      </dev/null >"$work/editor.out" 2>&1 || status=$?
    ;;
  emacs)
    cp "$work/snippet" "$work/init.el"
    # The snippet as the init file. Before an init file Emacs activates the
    # installed packages (elpa-eglot's autoloads among them); --batch does
    # not, so the check does it first. The kit's site-lisp is on the
    # load-path as for /usr and /usr/local.
    timeout 60 emacs --batch -q -L "$prefix/share/emacs/site-lisp" --eval '(package-activate-all)' -l "$work/init.el" \
      -l "$here/check.el" -l "$here/snippet_check.el" </dev/null >"$work/editor.out" 2>&1 || status=$?
    ;;
esac
[ "$status" = 124 ] && echo "$form did not finish" >>"$REPORT"

if [ "$expect" = expect-failure ]; then
  if [ "$status" != 0 ] && [ -s "$REPORT" ]; then
    echo "the broken snippet failed as it must:"
    cat "$REPORT"
    exit 0
  fi
  cat "$work/editor.out"
  fail "$form: the broken snippet of $doc passed the check"
fi
if [ "$status" != 0 ] || [ -s "$REPORT" ]; then
  echo "--- the snippet:"
  cat "$work/snippet"
  echo "--- the editor's output:"
  cat "$work/editor.out" "$REPORT" 2>/dev/null
  fail "$form: the snippet of $doc does not work (exit $status)"
fi
echo "$form: the snippet of $doc works as written"

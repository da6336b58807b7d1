# SPDX-License-Identifier: MIT
# Shared by the editor checks: the install checks' helpers (arguments,
# scratch directory, fail and skip), the kit installed into a scratch
# prefix (or one named by KORA_PREFIX) whose programs come first on PATH, and a scratch directory of
# scripts with three errors each under awkward names.
source "$(dirname "$0")/../install/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

# KORA_PREFIX names a kit installed already (the Debian package's tests
# run the checks on /usr).
if [ -n "${KORA_PREFIX:-}" ]; then
  prefix=$KORA_PREFIX
else
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
fi
export PATH=$prefix/bin:$PATH
export HOME=$work/home
mkdir -p "$HOME"

# The script every editor compiles; its three errors and their lines are
# the table in the editor checks.
three_errors='/* three errors */
b : nosuch;
# c : CursorDown;
a : CursorUp;
d : CursorDown CursorUp;
e : CursorDown;'

# Names with blanks, non-ASCII bytes (UTF-8 and a lone Latin-1 byte) and a
# leading dash, one per line.
scripts=$(printf '%s\n' 'keys.krs' 'my keys.krs' $'t\xc3\xa4st\xe9.krs' '-keys.krs')
scratch=$work/scratch
mkdir -p "$scratch"
while IFS= read -r name; do
  printf '%s\n' "$three_errors" >"$scratch/$name"
done <<<"$scripts"
export SCRATCH=$scratch SCRIPTS=$scripts REPORT=$work/report

# Runs a check script (NAME.vim for vim and nvim, NAME.el for emacs) in the
# editor, which finds the installed files where a user's would: Vim through
# 'runtimepath' as README tells a user of another prefix, Neovim through
# XDG_DATA_DIRS as for /usr and /usr/local, Emacs on its load-path. Prints
# the report and fails unless the check passed.
run_check() {
  local editor=$1 check=$here/$2 status=0
  case $editor in
    vim)
      vim -es -N -u NONE -i NONE --cmd "set runtimepath^=$prefix/share/vim/vimfiles" \
        -S "$check.vim" </dev/null >"$work/editor.out" 2>&1 || status=$? ;;
    nvim)
      XDG_DATA_DIRS=$prefix/share XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
        nvim --headless -u NONE -i NONE -n -S "$check.vim" </dev/null >"$work/editor.out" 2>&1 || status=$? ;;
    emacs)
      emacs --batch -Q -L "$prefix/share/emacs/site-lisp" -l "$check.el" </dev/null >"$work/editor.out" 2>&1 ||
        status=$? ;;
  esac
  if [ "$status" != 0 ] || [ -s "$REPORT" ]; then
    cat "$work/editor.out" "$REPORT" 2>/dev/null
    fail "$editor exited with $status"
  fi
}

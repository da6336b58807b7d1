# Shared by the editor checks: the install checks' helpers (arguments,
# scratch directory, fail and skip), the kit installed into a scratch
# prefix whose programs come first on PATH, and a scratch directory of
# scripts with three errors each under awkward names.
source "$(dirname "$0")/../install/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "install failed"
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

# Prints the report of an editor run and fails unless it ended well.
check_run() {
  local what=$1 status=$2
  if [ "$status" != 0 ] || [ -s "$REPORT" ]; then
    cat "$work/editor.out" "$REPORT" 2>/dev/null
    fail "$what exited with $status"
  fi
}

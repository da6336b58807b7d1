#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed bash completion: bash-completion loads
# completions/PROGRAM when PROGRAM is first completed, so each program's file
# must register that program; then each case below sets the words of a
# command line as bash does, calls the registered function and compares
# COMPREPLY, in a directory of sample files.
source "$(dirname "$0")/common.sh"
command -v bash >/dev/null || skip "bash is not installed"

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "install failed"
completions=$work/prefix/share/bash-completion/completions
programs="kora kora-fmt hrcfilt prcfilt libfilt kitprep krbdump msgview kora-lsp"

mkdir -p "$work/files/kit dir/bin" "$work/files/sub"
cd "$work/files"
touch a.krs B.KRS c.Krs x.krb Y.KRB notes.txt "two words.krs" sub/inner.krs

# Runs one completion in a fresh `bash --norc`: FILE is sourced, WORDS are
# the command line up to the word being completed (the last, maybe empty).
# Prints the registration of the program, then COMPREPLY sorted, one a line.
complete_line() {
  local file=$1
  shift
  bash --norc --noprofile -c '
    file=$1
    shift
    source "$file" || exit 1
    registration=$(complete -p "$1") || exit 1
    echo "$registration"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    function=$(sed -n "s/.* -F \([^ ]*\) .*/\1/p" <<<"$registration")
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' _ "$file" "$@"
}

# Every program's own file registers it, with filename quoting for those
# that complete file names.
for program in $programs; do
  [ -f "$completions/$program" ] || fail "no completion file for $program"
  out=$(complete_line "$completions/$program" "$program" "") || fail "$program: sourcing its file failed"
  registration=${out%%$'\n'*}
  [[ $registration == "complete "*"-F "*" $program" ]] || fail "$program is not registered by its own file: $registration"
  if [ "$program" != kora-lsp ]; then
    [[ $registration == *"-o filenames"* ]] || fail "$program completes without filename quoting: $registration"
  fi
done

# program words... | expected replies, separated by commas (empty: none).
cases=(
  "kora ;kit dir,sub,B.KRS,a.krs,c.Krs,two words.krs"
  "kora a;a.krs"
  "kora B;B.KRS"
  "kora sub/;sub/inner.krs"
  "kora a.krs ;kit dir,sub,Y.KRB,x.krb"
  "kora -c a.krs ;kit dir,sub,Y.KRB,x.krb"
  "kora /c a.krs /c ;kit dir,sub,Y.KRB,x.krb"
  "kora a.krs x.krb ;"
  "kora a.krs > n;notes.txt"
  "kitprep ;kit dir,sub"
  "kitprep k;kit dir"
  "kitprep kit\ dir ;"
  "hrcfilt ;"
  "prcfilt < n;notes.txt"
  "libfilt > x;x.krb"
  "krbdump ;kit dir,sub,Y.KRB,x.krb"
  "krbdump -;--help,--html,--version"
  "krbdump --h;--help,--html"
  "krbdump --html ;kit dir,sub,Y.KRB,x.krb"
  "krbdump x;x.krb"
  "krbdump sub/;"
  "krbdump x.krb ;"
  "krbdump x.krb -;--html"
  "krbdump --html x.krb ;"
  "krbdump --html x.krb -;"
  "krbdump x.krb --html ;"
  "krbdump --help ;"
  "krbdump --version -;"
  "krbdump -- ;kit dir,sub,Y.KRB,x.krb"
  "krbdump -- -;"
  "krbdump x.krb > k;kit dir"
  "krbdump > out ;kit dir,sub,Y.KRB,x.krb"
  "msgview ;--help,--version"
  "msgview --;--help,--version"
  "msgview --v;--version"
  "msgview a;"
  "msgview --help ;"
  "msgview --help -;"
  "msgview < a;a.krs"
  "msgview < stream > n;notes.txt"
  "kora-fmt ;B.KRS,a.krs,c.Krs,kit dir,sub,two words.krs"
  "kora-fmt --;--check,--help,--version"
  "kora-fmt --check a;a.krs"
  "kora-lsp -;--help,--version"
  "kora-lsp ;"
)
for case in "${cases[@]}"; do
  line=${case%%;*}
  want=${case#*;}
  # The words as bash splits them; an escaped blank stays in its word, and a
  # trailing blank starts an empty word.
  words=()
  while IFS= read -r word; do words+=("$word"); done < <(
    sed 's/\\ /\x01/g; s/ /\n/g' <<<"$line" | tr '\001' ' ')
  program=${words[0]}
  got=$(complete_line "$completions/$program" "${words[@]}" | tail -n +2 | paste -sd,)
  want=$(tr , '\n' <<<"$want" | LC_ALL=C sort | paste -sd,)
  [ "$got" = "$want" ] || fail "'$line': completed '$got', want '$want'"
done
echo "completion: ${#cases[@]} command lines of $(wc -w <<<"$programs") programs"

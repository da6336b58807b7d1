# SPDX-License-Identifier: MIT
# Bash completion for the programs of the Kora kit. Installed once as
# completions/kora, with a link of that name for every other program, so
# bash-completion finds it whichever program is completed first. It needs
# nothing from bash-completion and can also be sourced on its own.

# Puts into COMPREPLY the directories and the files with extension EXT
# (in any case: krs matches a.krs, A.KRS, a.Krs) that begin with CUR.
_kora_kit_files() {
  local cur=$1 ext=$2 glob= c i
  for ((i = 0; i < ${#ext}; i++)); do
    c=${ext:i:1}
    glob+="[${c,}${c^}]"
  done
  mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X "!*.$glob" -- "$cur")
}

# Status 0 when the word is a redirection operator.
_kora_kit_is_redirect() {
  case $1 in
    '<' | '>' | '>>' | '2>' | '&>' | '>|') return 0 ;;
  esac
  return 1
}

# Completes files after a redirection (the filters and msgview read standard
# input) and tells the caller with status 0 that it did.
_kora_kit_redirect() {
  _kora_kit_is_redirect "$2" || return 1
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# The options of a program when the word begins with "-"; status 0 if so.
_kora_kit_options() {
  [[ $1 == -* ]] || return 1
  mapfile -t COMPREPLY < <(compgen -W "$2" -- "$1")
}

# kora SCRIPT[.KRS] CONFIG[.KRB]: -c and /c may stand anywhere and do not
# count as arguments.
_kora_kit_kora() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i n=0
  COMPREPLY=()
  _kora_kit_redirect "$cur" "$prev" && return
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -c | /c) ;;
      *) n=$((n + 1)) ;;
    esac
  done
  case $n in
    0) _kora_kit_files "$cur" krs ;;
    1) _kora_kit_files "$cur" krb ;;
  esac
}

# kitprep KITDIR
_kora_kit_kitprep() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  _kora_kit_redirect "$cur" "$prev" && return
  [[ $COMP_CWORD == 1 ]] && mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

# hrcfilt, prcfilt, libfilt: no arguments, only redirections.
_kora_kit_filter() {
  COMPREPLY=()
  _kora_kit_redirect "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

# krbdump [--html] FILE.KRB, or krbdump --help | --version: one file, then
# nothing but options; --help and --version end the run wherever they stand,
# "--" ends the options.
_kora_kit_krbdump() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i word
  local files=0 options=1 html=
  COMPREPLY=()
  _kora_kit_redirect "$cur" "$prev" && return
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if _kora_kit_is_redirect "$word"; then
      i=$((i + 1))
      continue
    fi
    if ((options)); then
      case $word in
        --help | --version) return ;;
        --html) html=1; continue ;;
        --) options=0; continue ;;
      esac
    fi
    files=$((files + 1))
  done
  if ((options)) && [[ $cur == -* ]]; then
    local offered=
    ((COMP_CWORD == 1)) && offered="--help --version"
    [[ -n $html ]] || offered+=" --html"
    _kora_kit_options "$cur" "$offered"
    return
  fi
  ((files == 0)) && _kora_kit_files "$cur" krb
}

# msgview reads a stream on standard input and takes one option alone.
_kora_kit_msgview() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  _kora_kit_redirect "$cur" "$prev" && return
  ((COMP_CWORD == 1)) && mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
}

# kora-fmt [--check] [FILE.KRS...]: options up to "--", any number of
# scripts; --help and --version end the run.
_kora_kit_fmt() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
  COMPREPLY=()
  _kora_kit_redirect "$cur" "$prev" && return
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --help | --version) return ;;
      --) _kora_kit_files "$cur" krs; return ;;
    esac
  done
  _kora_kit_options "$cur" "--help --version --check" && return
  _kora_kit_files "$cur" krs
}

# kora-lsp talks over standard input and output.
_kora_kit_lsp() {
  COMPREPLY=()
  _kora_kit_options "${COMP_WORDS[COMP_CWORD]}" "--help --version"
}

complete -o filenames -F _kora_kit_kora kora
complete -o filenames -F _kora_kit_kitprep kitprep
complete -o filenames -F _kora_kit_filter hrcfilt prcfilt libfilt
complete -o filenames -F _kora_kit_krbdump krbdump
complete -o filenames -F _kora_kit_msgview msgview
complete -o filenames -F _kora_kit_fmt kora-fmt
complete -F _kora_kit_lsp kora-lsp

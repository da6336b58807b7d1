# SPDX-License-Identifier: MIT
# Sourced by the snippet checks: prints the set-up a document marks with
# NAME, as a reader would copy it. In Markdown the mark is the line
# "<!-- snippet NAME -->" (indented inside a list item) and the snippet the indented lines after it, their
# common indent taken off; in a manual page the mark is the comment
# '.\" snippet NAME' and the snippet the lines from the next .EX to .EE, the
# roff escapes turned back into the characters they print.
extract_snippet() {
  local doc=$1 name=$2
  case $doc in
    *.md)
      awk -v mark="<!-- snippet $name -->" '
        { line = $0; sub(/^[ \t]+/, "", line) }
        !on && line == mark { on = 1; next }
        on && /^[ \t]+[^ \t]/ { lines[n++] = $0; next }
        on { exit }
        END {
          indent = -1
          for (i = 0; i < n; i++) {
            match(lines[i], /^[ \t]*/)
            if (indent < 0 || RLENGTH < indent) indent = RLENGTH
          }
          for (i = 0; i < n; i++) print substr(lines[i], indent + 1)
        }' "$doc" ;;
    *)
      MARK=".\\\" snippet $name" awk '
        $0 == ENVIRON["MARK"] { on = 1; next }
        on == 1 && $0 == ".EX" { on = 2; next }
        on == 2 && $0 == ".EE" { exit }
        on == 2 {
          gsub(/\\\(aq/, "\047"); gsub(/\\\(dq/, "\""); gsub(/\\-/, "-"); gsub(/\\e/, "\\")
          print
        }' "$doc" ;;
  esac
}

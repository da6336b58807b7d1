#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/add-spdx on a scratch git tree of one file of each kind: the line
# goes first, or below a first line that must stay first, in the comment
# form of the file's language; a second run changes nothing; --check lists
# what lacks the line; data files are left alone.
source "$(dirname "$0")/common.sh"
command -v git >/dev/null || skip "git is not installed"
tool=$src/tools/add-spdx
tree=$work/tree
mkdir -p "$tree/man" "$tree/fuzz/corpus" "$tree/sub"
git -C "$tree" init -q

# file | contents before (printf format) | contents after
cases=(
  'a.cc|int x;\n|// SPDX-License-Identifier: MIT\nint x;\n'
  'sub/b.h|#pragma once\n|// SPDX-License-Identifier: MIT\n#pragma once\n'
  'CMakeLists.txt|project(x)\n|# SPDX-License-Identifier: MIT\nproject(x)\n'
  'sub/c.cmake|set(a 1)\n|# SPDX-License-Identifier: MIT\nset(a 1)\n'
  'run|#!/bin/sh\necho hi\n|#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi\n'
  'gen.py|#!/usr/bin/env python3\nprint(1)\n|#!/usr/bin/env python3\n# SPDX-License-Identifier: MIT\nprint(1)\n'
  'x.sh|echo\n|# SPDX-License-Identifier: MIT\necho\n'
  'c.bash|complete -F f g\n|# SPDX-License-Identifier: MIT\ncomplete -F f g\n'
  'k.vim|" Vim syntax\nsyn case ignore\n|" SPDX-License-Identifier: MIT\n" Vim syntax\nsyn case ignore\n'
  'm.el|;;; m.el --- a mode  -*- lexical-binding: t -*-\n(provide (quote m))\n|;;; m.el --- a mode  -*- lexical-binding: t -*-\n;; SPDX-License-Identifier: MIT\n(provide (quote m))\n'
  'man/p.1|.TH P 1\n|.\\" SPDX-License-Identifier: MIT\n.TH P 1\n'
  "man/t.5|'\\\\\" t\n.TH T 5\n|'\\\\\" t\n.\\\\\" SPDX-License-Identifier: MIT\n.TH T 5\n"
  'has.cc|// SPDX-License-Identifier: MIT\nint y;\n|// SPDX-License-Identifier: MIT\nint y;\n'
  'shebang-only|#!/bin/sh|#!/bin/sh\n# SPDX-License-Identifier: MIT\n'
  'empty.h||// SPDX-License-Identifier: MIT\n'
  'notes.md|# Title\n|# Title\n'
  'data.json|{}\n|{}\n'
  'fuzz/corpus/seed|#!x\n|#!x\n'
)
for case in "${cases[@]}"; do
  IFS='|' read -r file before after <<<"$case"
  printf "$before" >"$tree/$file"
done
chmod +x "$tree/run"

# The tool itself, as a script of the tree it rewrites (bash reads a script
# as it runs it).
mkdir "$tree/tools"
grep -vxF '# SPDX-License-Identifier: MIT' "$tool" >"$tree/tools/add-spdx"
chmod +x "$tree/tools/add-spdx"

status=0
"$tool" --check "$tree" >"$work/check.out" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "--check on a tree that lacks the line: exit $status, want 1"
grep -qx 'a.cc' "$work/check.out" && ! grep -qx 'has.cc' "$work/check.out" || fail "--check listed: $(cat "$work/check.out")"
[ "$(printf "${cases[0]#*|}" | head -1)" = "$(head -1 "$tree/a.cc")" ] || fail "--check changed a file"

"$tree/tools/add-spdx" >/dev/null || fail "add-spdx failed"
[ "$(sed -n 2p "$tree/tools/add-spdx")" = '# SPDX-License-Identifier: MIT' ] || fail "add-spdx did not mark itself"
for case in "${cases[@]}"; do
  IFS='|' read -r file before after <<<"$case"
  printf "$after" >"$work/want"
  cmp -s "$work/want" "$tree/$file" || fail "$file after add-spdx:
$(cat "$tree/$file")
want:
$(cat "$work/want")"
done
[ -x "$tree/run" ] || fail "add-spdx dropped the run bit of a script"

(cd "$tree" && find . -path ./.git -prune -o -type f -print | sort | xargs md5sum) >"$work/first"
[ -z "$("$tool" "$tree")" ] || fail "a second run changed files"
(cd "$tree" && find . -path ./.git -prune -o -type f -print | sort | xargs md5sum) >"$work/second"
cmp -s "$work/first" "$work/second" || fail "a second run changed files"
"$tool" --check "$tree" >/dev/null || fail "--check fails after add-spdx"
echo "add-spdx: ${#cases[@]} kinds of file placed and left alone as they should"

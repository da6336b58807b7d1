#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packages the VS Code extension into a .vsix:
#   package.sh SOURCE-TREE BUILD-TREE STAGE OUT.vsix
# STAGE (emptied first) receives the extension's files, the grammar built
# from the compiler's word lists, the licence and a copy of node_modules
# (installed from the lock file: npm ci in editors/vscode); the client is
# compiled there and @vscode/vsce packs the result (the kit names no public
# repository). Exit code 77 when node_modules is missing.
set -euo pipefail
src=$1/editors/vscode
grammar=$2/editors/vscode/syntaxes/krs.tmLanguage.json
stage=$3
out=$4
if [ ! -d "$src/node_modules" ]; then
  echo "SKIP: $src/node_modules is missing (npm ci in editors/vscode, or tools/install-deps)"
  exit 77
fi
[ -f "$grammar" ] || { echo "FAIL: $grammar is not built" >&2; exit 1; }
rm -rf "$stage"
mkdir -p "$stage/syntaxes"
cp "$src"/package.json "$src"/package-lock.json "$src"/language-configuration.json \
  "$src"/tsconfig.json "$src"/.vscodeignore "$src"/README.md "$stage/"
cp -r "$src/src" "$stage/src"
cp "$1/LICENSE" "$stage/LICENSE"
cp "$grammar" "$stage/syntaxes/"
cp -r "$src/node_modules" "$stage/node_modules"
cd "$stage"
node_modules/.bin/tsc -p .
node_modules/.bin/vsce package --allow-missing-repository --out "$out"

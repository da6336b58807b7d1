#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The VS Code extension, without VS Code (it cannot run here):
#   vscode.sh SRC BUILD grammar   the grammar in vscode-textmate (grammar_test.js)
#   vscode.sh SRC BUILD client    the client type-checked by tsc against @types/vscode
#   vscode.sh SRC BUILD package   the .vsix holds the manifest, the grammar and the client
# Exit code 77 when node or the packages installed from the lock file are
# missing.
source "$(dirname "$0")/../install/common.sh"
here=$(cd "$(dirname "$0")" && pwd)
ext=$src/editors/vscode
command -v node >/dev/null || skip "node is not installed (Debian: nodejs)"
[ -d "$ext/node_modules" ] ||
  skip "$ext/node_modules is missing: run npm ci in editors/vscode (tools/install-deps does)"

case $3 in
  grammar) node "$here/vscode/grammar_test.js" "$src" "$build" ;;
  client)
    "$ext/node_modules/.bin/tsc" -p "$ext" --noEmit || fail "the client does not type-check"
    echo "vscode client: type-checks against @types/vscode" ;;
  package)
    command -v python3 >/dev/null || skip "python3, which reads the .vsix, is not installed (Debian: python3)"
    bash "$ext/package.sh" "$src" "$build" "$work/stage" "$work/kora.vsix" >"$work/package.log" 2>&1 ||
      { cat "$work/package.log"; fail "packaging failed"; }
    python3 - "$work/kora.vsix" "$build/editors/vscode/syntaxes/krs.tmLanguage.json" <<'PY' || fail "the .vsix is incomplete"
import json, sys, zipfile
vsix = zipfile.ZipFile(sys.argv[1])
names = set(vsix.namelist())
missing = [n for n in ("extension.vsixmanifest", "extension/package.json", "extension/language-configuration.json",
                       "extension/syntaxes/krs.tmLanguage.json", "extension/out/extension.js",
                       "extension/node_modules/vscode-languageclient/node.js") if n not in names]
if missing:
    sys.exit("FAIL: the .vsix lacks " + ", ".join(missing))
manifest = json.loads(vsix.read("extension/package.json"))
language = manifest["contributes"]["languages"][0]
grammar = manifest["contributes"]["grammars"][0]
checks = [
    (language["id"] == "krs", "the language is " + language["id"]),
    (grammar["path"].lstrip("./") in {n[len("extension/"):] for n in names}, "the grammar path " + grammar["path"] + " is not packed"),
    (manifest["main"].lstrip("./") in {n[len("extension/"):] for n in names}, "the client " + manifest["main"] + " is not packed"),
    ("kora.server.path" in manifest["contributes"]["configuration"]["properties"], "no kora.server.path setting"),
    (vsix.read("extension/syntaxes/krs.tmLanguage.json") == open(sys.argv[2], "rb").read(), "the packed grammar is not the built one"),
    (not any(n.startswith("extension/src/") or n.startswith("extension/node_modules/typescript/") for n in names),
     "the sources or the development packages are packed"),
]
for ok, text in checks:
    if not ok:
        sys.exit("FAIL: " + text)
PY
    echo "vscode package: the .vsix holds the manifest, the grammar and the client" ;;
  *) fail "unknown check $3" ;;
esac

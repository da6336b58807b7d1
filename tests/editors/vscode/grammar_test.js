// SPDX-License-Identifier: MIT
// The VS Code grammar, as VS Code reads it (vscode-textmate on the
// vscode-oniguruma engine): every word of the compiler's lists, a table of
// lines with the scopes their tokens must get, the example keymap, and the
// folding markers of the language configuration.
//   node grammar_test.js SOURCE-TREE BUILD-TREE
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [src, build] = process.argv.slice(2);
const modules = path.join(src, 'editors/vscode/node_modules');
const vsctm = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));
const grammarPath = path.join(build, 'editors/vscode/syntaxes/krs.tmLanguage.json');

const failures = [];
const fail = (text) => failures.push(text);

async function loadGrammar() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.krs' ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
  });
  return registry.loadGrammar('source.krs');
}

// The tokens of some lines, each as its line, place, text and innermost
// scope, and the state after the last line.
function tokenize(grammar, lines) {
  let state = vsctm.INITIAL;
  const tokens = [];
  lines.forEach((line, number) => {
    const result = grammar.tokenizeLine(line, state);
    for (const t of result.tokens) {
      tokens.push({
        line: number, start: t.startIndex, end: t.endIndex,
        text: line.slice(t.startIndex, t.endIndex), scope: t.scopes[t.scopes.length - 1],
      });
    }
    state = result.ruleStack;
  });
  return { tokens, state };
}

// Each [text, scope] of `expected` is looked for in the lines, in that order,
// each after the one before; the token that holds it must hold all of it
// and have that scope ('source.krs': text no rule took).
function expectTokens(grammar, lines, expected) {
  const { tokens } = tokenize(grammar, lines);
  let line = 0;
  let column = 0;
  for (const [text, scope] of expected) {
    let at = -1;
    while (line < lines.length && (at = lines[line].indexOf(text, column)) < 0) {
      line++;
      column = 0;
    }
    if (at < 0) {
      fail(`${JSON.stringify(lines)}: no ${JSON.stringify(text)} (in order)`);
      return;
    }
    const token = tokens.find((t) => t.line === line && t.start <= at && at < t.end);
    if (token.end < at + text.length) {
      fail(`${JSON.stringify(lines)}: ${JSON.stringify(text)} is split; its first token is ${JSON.stringify(token.text)}`);
    } else if (token.scope !== scope) {
      fail(`${JSON.stringify(lines)}: ${JSON.stringify(text)} is ${token.scope}, want ${scope}`);
    }
    column = at + text.length;
  }
}

const S = {
  keyword: 'keyword.control.krs',
  modifier: 'storage.modifier.krs',
  key: 'constant.language.key.krs',
  'function-key': 'constant.language.key.function.krs',
  'editor-command': 'support.function.editor.krs',
  'environment-command': 'support.function.environment.krs',
  comment: 'comment.block.krs',
  commentBegin: 'punctuation.definition.comment.begin.krs',
  commentEnd: 'punctuation.definition.comment.end.krs',
  string: 'string.quoted.double.krs',
  single: 'string.quoted.single.krs',
  stringBegin: 'punctuation.definition.string.begin.krs',
  stringEnd: 'punctuation.definition.string.end.krs',
  escape: 'constant.character.escape.krs',
  hex: 'constant.numeric.hex.krs',
  decimal: 'constant.numeric.decimal.krs',
  sequence: 'keyword.operator.sequence.krs',
  macro: 'entity.name.function.macro.krs',
  script: 'entity.name.section.script.krs',
  invalid: 'invalid.illegal.character.krs',
  plain: 'source.krs',
  semicolon: 'punctuation.terminator.krs',
};

// The lines and the scopes their tokens get.
const cases = [
  // A binding of each kind, keys and modifiers.
  [['CTRL-k + ^ b : SetBlockBeg;'], [['CTRL', S.modifier], ['k', S.plain], ['+ ^', S.sequence], ['SetBlockBeg', S['editor-command']], [';', S.semicolon]]],
  [['alt-shift-F4 : Quit;'], [['alt', S.modifier], ['shift', S.modifier], ['F4', S['function-key']], ['Quit', S['environment-command']]]],
  [['CTRL-x +@s : Quit;'], [['CTRL', S.modifier], ['+@', S.sequence], ['Quit', S['environment-command']]]],
  [['f012 F13 F0 home PgUp'], [['f012', S['function-key']], ['F13', S.plain], ['F0', S.plain], ['home', S.key], ['PgUp', S.key]]],
  // END is a key's name too; as the keyword it is the keyword.
  [['end : BEGIN CursorUp END;'], [['end', S.keyword], ['BEGIN', S.keyword], ['CursorUp', S['editor-command']], ['END', S.keyword]]],
  // Words inside longer names are none.
  [['endless CursorUpX xCTRL Script_1'], [['endless CursorUpX xCTRL Script_1', S.plain]]],
  [['SCRIPT default;'], [['SCRIPT', S.keyword], ['default', S.script]]],
  [['MACRO mark SetMark(1); CursorUp END;'], [['MACRO', S.keyword], ['mark', S.macro], ['SetMark', S['editor-command']], ['1', S.decimal], ['CursorUp', S['editor-command']], ['END', S.keyword]]],
  // Strings and their escapes; a quote after a backslash does not end one.
  [['a : InsertText("tab\\there \\"q\\" \\101 \\x41");'], [['InsertText', S['editor-command']], ['"', S.stringBegin], ['tab', S.string], ['\\t', S.escape], ['here', S.string], ['\\"', S.escape], ['q', S.string], ['\\"', S.escape], ['\\101', S.escape], ['\\x41', S.escape], ['"', S.stringEnd], [';', S.semicolon]]],
  [["a : InsertText('say \"hi\"');"], [["'", S.stringBegin], ['say "hi"', S.single], ["'", S.stringEnd]]],
  // A quote right after a backslash never ends a string, even after an
  // escaped backslash: the string runs to the end of the line.
  [['a : InsertText("\\\\"); b'], [['\\\\', S.escape], ['"); b', S.string]]],
  // An unterminated string ends with its line.
  [['a : InsertText("open', 'b : CursorUp;'], [['open', S.string], ['CursorUp', S['editor-command']]]],
  // Numbers: hexadecimal only with a lower-case x.
  [['SetMark(0x1F) SetMark(12) SetMark(1.5e3) SetMark(.5) SetMark(0X1)'], [['0x1F', S.hex], ['12', S.decimal], ['1.5e3', S.decimal], ['.5', S.decimal], ['0', S.decimal], ['X1', S.plain]]],
  // Comments: text inside is no word; they do not nest; a /* inside one is
  // its text; /*/ opens one without closing it; one may span lines.
  [['/* CursorUp END */ CursorDown'], [['/*', S.commentBegin], ['CursorUp END', S.comment], ['*/', S.commentEnd], ['CursorDown', S['editor-command']]]],
  [['/* outer /* inner */ CursorDown */'], [['outer /* inner', S.comment], ['*/', S.commentEnd], ['CursorDown', S['editor-command']], ['*/', S.plain]]],
  [['/*/ still a comment */ CursorUp'], [['/*', S.commentBegin], ['/ still a comment', S.comment], ['*/', S.commentEnd], ['CursorUp', S['editor-command']]]],
  [['/* first line', 'CursorUp */ CursorDown'], [['first line', S.comment], ['CursorUp', S.comment], ['*/', S.commentEnd], ['CursorDown', S['editor-command']]]],
  [['a : "/* no comment */";'], [['/* no comment */', S.string]]],
  // Characters that belong to no word.
  [['# c : CursorDown;'], [['#', S.invalid], ['CursorDown', S['editor-command']]]],
  [['a : $x ~ ` é;'], [['$', S.invalid], ['~', S.invalid], ['`', S.invalid], ['é', S.invalid]]],
];

// Every word of the compiler's lists, as written and in lower and upper
// case, alone on a line, gets the scope of its kind; a word that is also a
// keyword is the keyword (END), as the compiler reads it.
function checkWords(grammar) {
  const listing = execFileSync(path.join(build, 'editors/kora_words'), { encoding: 'utf8' });
  const words = listing.trim().split('\n').map((line) => line.split(' '));
  const keywords = new Set(words.filter(([kind]) => kind === 'keyword').map(([, w]) => w.toUpperCase()));
  const kinds = new Set();
  for (const [kind, word] of words) {
    kinds.add(kind);
    const want = keywords.has(word.toUpperCase()) ? S.keyword : S[kind];
    if (want === undefined) {
      fail(`kora_words lists a kind the test does not know: ${kind}`);
      continue;
    }
    for (const form of [word, word.toLowerCase(), word.toUpperCase()]) {
      const { tokens } = tokenize(grammar, [form]);
      if (tokens.length !== 1 || tokens[0].scope !== want) {
        fail(`${kind} ${form}: ${JSON.stringify(tokens)}, want one token of ${want}`);
      }
    }
  }
  if (kinds.size !== 6) fail(`kora_words lists ${kinds.size} kinds of words, not 6`);
}

// The example keymap: no character outside the language, and no comment or
// string left open at its end.
function checkExample(grammar) {
  const lines = fs.readFileSync(path.join(src, 'examples/default.krs'), 'utf8').split('\n');
  const { tokens } = tokenize(grammar, lines.concat(['CursorUp']));
  for (const t of tokens) if (t.scope === S.invalid) fail(`default.krs: ${JSON.stringify(t.text)} is invalid`);
  if (tokens[tokens.length - 1].scope !== S['editor-command']) fail('default.krs: a comment or string is open at its end');
  const commands = tokens.filter((t) => t.scope === S['editor-command']).length;
  const keys = tokens.filter((t) => t.scope === S.key || t.scope === S['function-key']).length;
  if (commands < 50 || keys < 10) fail(`default.krs: only ${commands} commands and ${keys} keys recognised`);
}

// The folding markers: a line opening a block or a macro that it does not
// close starts a region; a line with an END and no opening ends one.
function checkFolding() {
  const config = JSON.parse(fs.readFileSync(path.join(src, 'editors/vscode/language-configuration.json'), 'utf8'));
  const start = new RegExp(config.folding.markers.start);
  const end = new RegExp(config.folding.markers.end);
  const table = [
    ['MACRO MarkLine', true, false],
    ['a : begin', true, false],
    ['  CursorUp; BEGIN', true, false],
    ['END;', false, true],
    ['  end', false, true],
    ['a : BEGIN CursorUp END;', false, false],
    ['MACRO m CursorUp END;', false, false],
    ['BEGINNER ENDING', false, false],
    ['end : CursorUp;', false, true],
  ];
  for (const [line, starts, ends] of table) {
    if (start.test(line) !== starts) fail(`folding: ${JSON.stringify(line)} ${starts ? 'starts no' : 'starts a'} region`);
    if (end.test(line) !== ends) fail(`folding: ${JSON.stringify(line)} ${ends ? 'ends no' : 'ends a'} region`);
  }
  if (JSON.stringify(config.comments.blockComment) !== '["/*","*/"]' || config.comments.lineComment !== undefined) {
    fail(`comments: ${JSON.stringify(config.comments)}, want only /* */`);
  }
}

(async () => {
  const grammar = await loadGrammar();
  for (const [lines, expected] of cases) expectTokens(grammar, lines, expected);
  checkWords(grammar);
  checkExample(grammar);
  checkFolding();
  if (failures.length > 0) {
    for (const f of failures) console.error('FAIL: ' + f);
    process.exit(1);
  }
  console.log(`vscode grammar: ${cases.length} lines, every word, the example and the folding markers as expected`);
})().catch((error) => {
  console.error('FAIL: ' + (error.stack || error));
  process.exit(1);
});

// SPDX-License-Identifier: MIT
// The keymap page of a script in headless Chromium, one check a run:
//   axe SCHEME VIEW   axe-core finds no violation (light or dark; desktop or phone)
//   phone             every binding of the text dump is visible text on a phone,
//                     the page is no wider than the phone, the keyboards come back
//   keyboard          Tab reaches every bound key, and the focused key shows its binding
//   print             the print shows every binding, in black on white
// Exit code 0: passed; 1: failed, with what was wrong; 77: skipped, with why.
import { axeSource, main, makePage, open, parseArguments, withBrowser } from './browser.mjs';

const options = parseArguments(process.argv.slice(2));
const [check, ...words] = options.rest;

function report(faults) {
  for (const fault of faults.slice(0, 40)) console.error(fault);
  if (faults.length > 40) console.error(`... and ${faults.length - 40} more`);
  return faults.length === 0 ? 0 : 1;
}

// What the page says of each binding, read from its list: the row's
// assignment attribute, the row as the reader sees it, and the assignment
// built back from its visible parts.
function readRows(tab) {
  return tab.evaluate(() => {
    const width = document.documentElement.clientWidth;
    return [...document.querySelectorAll('[data-binding]')].map((row) => {
      const keys = row.querySelector('.keys');
      const calls = [...row.querySelectorAll('.call')].map((call) => call.innerText);
      const code = calls.length === 1 ? calls[0] : `BEGIN ${calls.join('; ')} END`;
      const box = row.getBoundingClientRect();
      const parts = [row, keys, ...row.querySelectorAll('.call')].filter(Boolean);
      const style = getComputedStyle(row);
      return {
        line: row.dataset.binding,
        built: keys ? `${keys.innerText} : ${code};` : '',
        text: row.innerText,
        shown: parts.every((part) => part.checkVisibility({ opacityProperty: true, visibilityProperty: true })),
        inside: box.width > 0 && box.height > 0 && box.left >= 0 && box.right <= width,
        whole: row.scrollWidth <= row.clientWidth,
        colour: style.color,
        background: getComputedStyle(document.body).backgroundColor,
      };
    });
  });
}

// Every line of the dump is one row of the page, visible and whole, whose
// visible keys and commands make up that line again.
function compareRows(lines, rows, where) {
  const faults = [];
  const byLine = new Map();
  for (const row of rows) {
    if (byLine.has(row.line)) faults.push(`${where}: two rows for ${row.line}`);
    byLine.set(row.line, row);
  }
  for (const line of lines) {
    const row = byLine.get(line);
    byLine.delete(line);
    if (!row) {
      faults.push(`${where}: no row for ${line}`);
      continue;
    }
    if (!row.shown) faults.push(`${where}: not visible: ${line}`);
    if (!row.inside) faults.push(`${where}: outside the view: ${line}`);
    if (!row.whole) faults.push(`${where}: cut: ${line}`);
    // A key no script can write stays a comment in the dump.
    if (!line.startsWith('/*') && row.built !== line) {
      faults.push(`${where}: shows "${row.text}", which reads "${row.built}", not ${line}`);
    }
  }
  for (const line of byLine.keys()) faults.push(`${where}: a row that the dump lacks: ${line}`);
  return faults;
}

async function horizontalOverflow(tab) {
  return tab.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
}

async function axe(browser, page, scheme, view) {
  const { tab, messages } = await open(browser, page, view, { scheme });
  // The scheme asked for is the one drawn, so that both are checked.
  const background = await tab.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const light = background.match(/\d+/g).slice(0, 3).reduce((sum, c) => sum + Number(c), 0) > 384;
  if (light !== (scheme === 'light')) return [`${scheme} ${view}: the page is drawn on ${background}`];
  await tab.evaluate(axeSource());
  const results = await tab.evaluate(async () => {
    const run = await window.axe.run(document, { resultTypes: ['violations'] });
    return run.violations.map((v) => ({
      id: v.id,
      help: v.help,
      nodes: v.nodes.length,
      targets: v.nodes.slice(0, 3).map((n) => `${n.target.join(' ')}: ${n.failureSummary.replace(/\s+/g, ' ')}`),
    }));
  });
  const faults = [...messages];
  for (const v of results) faults.push(`${scheme} ${view}: ${v.id} (${v.help}) on ${v.nodes} nodes\n  ${v.targets.join('\n  ')}`);
  return faults;
}

async function phone(browser, page, lines) {
  const { tab, messages } = await open(browser, page, 'phone');
  const faults = [...messages, ...compareRows(lines, await readRows(tab), 'phone')];
  const overflow = await horizontalOverflow(tab);
  if (overflow > 0) faults.push(`phone: the page is ${overflow} px wider than the screen`);
  // The keyboards stay reachable: a link shows those of a table, inside
  // the screen's width.
  const show = await tab.$('#table-0 .show-link a');
  if (!show) return [...faults, 'phone: no link shows the keyboards'];
  const hidden = await tab.$eval('#table-0 .keyboard', (k) => k.checkVisibility());
  if (hidden) faults.push('phone: the keyboards are drawn before they are asked for');
  await show.tap();
  await tab.waitForFunction(() => location.hash === '#keyboards-0');
  const drawn = await tab.$eval('#table-0 .keyboard', (k) => k.checkVisibility() && k.getBoundingClientRect().width > 0);
  if (!drawn) faults.push('phone: the link does not show the keyboards');
  const after = await horizontalOverflow(tab);
  if (after > 0) faults.push(`phone: with its keyboards shown the page is ${after} px wider than the screen`);
  return faults;
}

async function keyboard(browser, page) {
  const { tab, messages } = await open(browser, page, 'desktop');
  const faults = [...messages];
  const keys = await tab.$$eval('a.slot', (slots) => slots.length);
  // Each binding is drawn on a focusable key or listed among the keys that
  // have no place on a keyboard.
  const missing = await tab.evaluate(() =>
    [...document.querySelectorAll('[data-binding]')]
      .map((row) => [row, row.querySelector('.keys').id])
      .filter(([, id]) => !document.querySelector(`a.slot[href="#${id}"], #elsewhere a[href="#${id}"]`))
      .map(([row]) => row)
      .map((row) => row.dataset.binding));
  for (const line of missing) faults.push(`no key to focus for ${line}`);

  await tab.evaluate(() => {
    window.reached = new Set();
  });
  let reached = 0;
  for (let step = 0; step < 4 * keys + 200 && reached < keys; ++step) {
    await tab.keyboard.press('Tab');
    const state = await tab.evaluate(() => {
      const key = document.activeElement;
      if (!key || !key.matches('a.slot')) return { done: key === document.body };
      const first = window.reached.size === 0 ? null : window.reached.values().next().value;
      if (key === first) return { done: true };
      if (window.reached.has(key)) return { again: true };
      window.reached.add(key);
      const tip = key.querySelector('.tip');
      const view = { width: document.documentElement.clientWidth, height: innerHeight };
      const box = key.getBoundingClientRect();
      const tipBox = tip ? tip.getBoundingClientRect() : null;
      const centre = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      const target = key.classList.contains('prefix') ? null : document.querySelector(key.getAttribute('href')).closest('li');
      const calls = target ? [...target.querySelectorAll('.call')].map((c) => c.innerText).join('; ') : '';
      const keysText = target ? target.querySelector('.keys').innerText : '';
      return {
        name: key.innerText.replace(/\s+/g, ' '),
        tip: tip && tip.checkVisibility() ? tip.innerText : '',
        tipInside: !!tipBox && tipBox.top >= 0 && tipBox.bottom <= view.height && tipBox.left >= 0 && tipBox.right <= view.width,
        keyInside: box.top >= 0 && box.bottom <= view.height,
        keySeen: !!centre && key.contains(centre),
        prefix: key.classList.contains('prefix'),
        href: key.getAttribute('href'),
        keysText,
        calls,
      };
    });
    if (state.done) break;
    if (state.again) faults.push(`a key has the focus twice after ${reached} keys`);
    if (state.name === undefined) continue;
    ++reached;
    const what = `focused key ${state.href} (${state.name})`;
    if (!state.tip) faults.push(`${what}: its binding is not shown`);
    else if (!state.tipInside) faults.push(`${what}: its binding is outside the window`);
    if (!state.keyInside || !state.keySeen) faults.push(`${what}: the key itself is hidden`);
    if (state.prefix) {
      if (!state.tip.includes(`table ${state.href.replace('#table-', '')},`)) faults.push(`${what}: shows "${state.tip}"`);
    } else if (!state.tip.includes(state.keysText) || !state.tip.endsWith(`\u2192 ${state.calls}`)) {
      faults.push(`${what}: shows "${state.tip}", not ${state.keysText} \u2192 ${state.calls}`);
    }
  }
  if (reached !== keys) faults.push(`Tab reached ${reached} of the ${keys} bound and prefix keys`);
  return faults;
}

async function print(browser, page, lines) {
  const faults = [];
  for (const scheme of ['light', 'dark']) {
    const { tab, messages } = await open(browser, page, 'paper', { scheme, media: 'print' });
    faults.push(...messages);
    const rows = await readRows(tab);
    faults.push(...compareRows(lines, rows, `print (${scheme})`));
    const colours = new Set(rows.map((row) => `${row.colour} on ${row.background}`));
    for (const colour of colours) {
      if (colour !== 'rgb(0, 0, 0) on rgb(255, 255, 255)') faults.push(`print (${scheme}): rows in ${colour}`);
    }
    const overflow = await horizontalOverflow(tab);
    if (overflow > 0) faults.push(`print (${scheme}): ${overflow} px wider than the paper`);
    // Each table on a page of its own.
    const breaks = await tab.$$eval('main > section[id^="table-"]', (sections) =>
      sections.slice(1).filter((s) => getComputedStyle(s).breakBefore !== 'page').map((s) => s.id));
    for (const id of breaks) faults.push(`print (${scheme}): ${id} does not start a page`);
  }
  return faults;
}

main(async (work) => {
  const { page, lines } = makePage(options, work);
  if (lines.length < 10) return report([`the dump holds only ${lines.length} bindings`]);
  const browser = await withBrowser(work);
  try {
    switch (check) {
      case 'axe':
        return report(await axe(browser, page, words[0], words[1]));
      case 'phone':
        return report(await phone(browser, page, lines));
      case 'keyboard':
        return report(await keyboard(browser, page));
      case 'print':
        return report(await print(browser, page, lines));
      default:
        throw new Error(`unknown check ${check}`);
    }
  } finally {
    await browser.close();
  }
});

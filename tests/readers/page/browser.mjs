// SPDX-License-Identifier: MIT
// What the page checks and the screenshot script share: the keymap page of
// a script made by the kit's own programs, and headless Chromium to load it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const SKIP = 77;  // ctest's skip code for these checks
export const here = path.dirname(fileURLToPath(import.meta.url));

export const views = {
  desktop: { width: 1280, height: 900 },
  phone: { width: 390, height: 844, isMobile: true, hasTouch: true },
  // What an A4 sheet prints on inside the page's 15 mm margins, at 96
  // pixels to the inch.
  paper: { width: 680, height: 1009 },
};

export class Skip extends Error {}

// --name value pairs after the first word.
export function parseArguments(argv) {
  const options = { rest: [] };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i].startsWith('--') && i + 1 < argv.length) options[argv[i].slice(2)] = argv[++i];
    else options.rest.push(argv[i]);
  }
  for (const name of ['kora', 'krbdump', 'script']) {
    if (!options[name]) throw new Error(`--${name} is missing`);
  }
  return options;
}

// The setting KORA_CHROMIUM, else chromium on PATH.
export function findChromium() {
  const setting = process.env.KORA_CHROMIUM;
  if (setting) {
    try {
      fs.accessSync(setting, fs.constants.X_OK);
    } catch {
      throw new Error(`KORA_CHROMIUM names ${setting}, which is no program`);
    }
    return setting;
  }
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const program = path.join(dir || '.', name);
      try {
        fs.accessSync(program, fs.constants.X_OK);
        return program;
      } catch {
        // not here
      }
    }
  }
  throw new Skip('chromium is not installed (nor named by KORA_CHROMIUM)');
}

async function loadPuppeteer() {
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    throw new Skip(`the node packages are not installed: npm ci --prefix ${path.relative(process.cwd(), here) || '.'}`);
  }
}

export function axeSource() {
  try {
    return fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  } catch {
    throw new Skip(`axe-core is not installed: npm ci --prefix ${here}`);
  }
}

function run(program, args, cwd) {
  const result = spawnSync(program, args, { cwd, encoding: 'utf8', maxBuffer: 64 << 20 });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    throw new Error(`${program} ${args.join(' ')} exited with ${result.status}: ${result.stderr}`);
  }
  return result.stdout;
}

// Compiles the script to DEFAULT.KRB in `dir`, writes the page of that file
// there and returns the page's file and the dump's bindings (its lines
// after the heading).
export function makePage(options, dir) {
  const file = 'DEFAULT.KRB';
  const program = (name) => path.resolve(options[name]);
  run(program('kora'), [path.resolve(options.script), file], dir);
  const lines = run(program('krbdump'), [file], dir).split('\n').slice(1).filter((line) => line !== '');
  const page = path.join(dir, 'keymap.html');
  fs.writeFileSync(page, run(program('krbdump'), ['--html', file], dir));
  return { page, lines };
}

// A headless Chromium with an empty profile of its own that fetches,
// updates and syncs nothing; the sandbox refuses to run as root.
export async function withBrowser(work) {
  const chromium = findChromium();
  const puppeteer = await loadPuppeteer();
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = path.join(work, 'profile');
  fs.mkdirSync(profile);
  return puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
}

// Opens the page in a view with the colour scheme and media given; every
// console message and page error is collected in `messages`.
export async function open(browser, page, view, { scheme = 'light', media = 'screen', scale = 1 } = {}) {
  const tab = await browser.newPage();
  const messages = [];
  tab.on('console', (message) => messages.push(`console ${message.type()}: ${message.text()}`));
  tab.on('pageerror', (error) => messages.push(`page error: ${error.message}`));
  await tab.setViewport({ ...views[view], deviceScaleFactor: scale });
  // Media type and colour scheme in one call: each of puppeteer's own two
  // calls clears what the other set.
  const session = await tab.createCDPSession();
  await session.send('Emulation.setEmulatedMedia', {
    media,
    features: [{ name: 'prefers-color-scheme', value: scheme }],
  });
  await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
  return { tab, messages };
}

// Runs `body(work)` with a scratch directory; a Skip ends the process with
// the skip code and its reason, any other error with 1.
export async function main(body) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'keymap-page-'));
  let code = 0;
  try {
    code = (await body(work)) ?? 0;
  } catch (error) {
    if (error instanceof Skip) {
      console.log(`skipped: ${error.message}`);
      code = SKIP;
    } else {
      console.error(error.stack || String(error));
      code = 1;
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(code);
}

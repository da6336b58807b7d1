// SPDX-License-Identifier: MIT
// The README's pictures of the keymap page: a desktop window with a key
// focused, a phone and the first printed page, as PNG files in --out.
//   node screenshots.mjs --kora KORA --krbdump KRBDUMP --script SCRIPT --out DIR
import path from 'node:path';
import { main, makePage, open, parseArguments, withBrowser } from './browser.mjs';

const options = parseArguments(process.argv.slice(2));
const out = options.out || '.';

main(async (work) => {
  const { page } = makePage(options, work);
  const browser = await withBrowser(work);
  try {
    const desktop = await open(browser, page, 'desktop');
    // The first key in the window whose command is cut, focused: its whole
    // binding shows at the bottom.
    await desktop.tab.evaluate(() => {
      const cut = [...document.querySelectorAll('a.slot.bound')].find((key) => {
        const command = key.querySelector('.cmd');
        return command.scrollWidth > command.clientWidth && key.getBoundingClientRect().bottom < innerHeight - 120;
      });
      if (cut) cut.focus();
    });
    await desktop.tab.screenshot({ path: path.join(out, 'keymap.png') });
    const phone = await open(browser, page, 'phone', { scale: 2 });
    await phone.tab.screenshot({ path: path.join(out, 'keymap-phone.png') });
    const paper = await open(browser, page, 'paper', { media: 'print' });
    // The sheet's margins, which a picture of the print media leaves out.
    await paper.tab.setViewport({ width: 794, height: 1123 });
    await paper.tab.addStyleTag({ content: 'body { padding: 15mm !important; }' });
    await paper.tab.screenshot({ path: path.join(out, 'keymap-print.png') });
  } finally {
    await browser.close();
  }
});

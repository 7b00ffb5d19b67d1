'use strict';
// docs/screenshots/web.png: the page with the menu, as Debian's Chromium shows it; and beside it
// web-phone-portrait.png and web-phone-landscape.png, the menu on a phone of 390×844 held
// upright and sideways.
//
//   node screenshot.js PROGRAM OUTPUT.png
const path = require('node:path');
const fs = require('node:fs');
const { startServer, temporaryDirectory, until, sleep } = require('./lib');
const { findChromium, launch, pageScreen, cellPixels } = require('./browser');

(async () => {
  const inbox = temporaryDirectory('web-screenshot');
  const server = await startServer(['--inbox', inbox, '--program', path.resolve(process.argv[2])]);
  const browser = await launch(findChromium());
  try {
    const output = path.resolve(process.argv[3]);
    const views = [[output, { width: 900, height: 560 }]];
    for (const [name, width, height] of [['portrait', 390, 844], ['landscape', 844, 390]]) {
      views.push([path.join(path.dirname(output), `web-phone-${name}.png`), { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }]);
    }
    for (const [file, viewport] of views) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await page.goto(`${server.origin}/`);
      await until(async () => {
        const rows = (await pageScreen(page)).split('\n');
        const col = (rows[16] || '').indexOf('apply') - 1;
        return col >= 0 && (await cellPixels(page))(col, 16) === 'aa0000';
      }, 20000, 'no menu');
      await sleep(500);
      await page.screenshot({ path: file });
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(inbox, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

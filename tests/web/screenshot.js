'use strict';
// docs/screenshots/web.png: the page with the menu, as Debian's Chromium shows it.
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
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 560 });
    await page.goto(`${server.origin}/`);
    await until(async () => {
      const rows = (await pageScreen(page)).split('\n');
      const col = (rows[16] || '').indexOf('apply') - 1;
      return col >= 0 && (await cellPixels(page))(col, 16) === 'aa0000';
    }, 20000, 'no menu');
    await sleep(500);
    await page.screenshot({ path: process.argv[3] });
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(inbox, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

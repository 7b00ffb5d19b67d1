'use strict';
// The program served by Debian's shellinabox, a web terminal whose emulator knows 256 colours and
// not 24-bit ones, and says nothing of its colours (TERM=xterm, no COLORTERM, no answers): its
// page in Chromium shows the menu's text as it is and its colours as the nearest of the 256, the
// highlighted item light red on red; Escape ends the program and the page says so.
//
//   node shellinabox_test.js PROGRAM
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { temporaryDirectory, until } = require('./lib');
const { findChromium, launch } = require('./browser');

const program = path.resolve(process.argv[2]);
const work = temporaryDirectory('shellinabox');

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The terminal's rows as text: shellinabox draws each row as a div of spans, the rows scrolled
// away marked as its scrollback.
function screenText(page) {
  return page.$$eval('#console > div:not(.scrollback)', (rows) =>
    rows.map((row) => row.textContent.replace(/\u00a0/g, ' ').replace(/\s+$/, '')).join('\n'));
}

// Each run of text the screen shows with the colours it has: [text, class, colour, background].
function screenSpans(page) {
  return page.$$eval('#console > div:not(.scrollback) > span', (spans) => spans.map((span) => {
    const style = getComputedStyle(span);
    return [span.textContent, span.className, style.color, style.backgroundColor];
  }));
}

async function main() {
  const chromium = findChromium();
  if (!chromium || !fs.existsSync('/usr/bin/shellinaboxd')) {
    console.log('SKIP: needs Chromium and shellinabox (tools/install-deps.sh load installs them)');
    process.exit(77);
  }
  const port = await freePort();
  const user = os.userInfo().username;
  const group = spawnSync('id', ['-gn'], { encoding: 'utf8' }).stdout.trim();
  // In a process group of its own, so that its launcher and the program go with it.
  const server = spawn('/usr/bin/shellinaboxd', ['--disable-ssl', '--localhost-only', '--port', String(port),
    '--disable-peer-check', '--no-beep', '--service', `/:${user}:${group}:${work}:${program}`],
  { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  server.stderr.on('data', (d) => (log += d));
  const browser = await launch(chromium);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 700 });
    await until(async () => {
      try {
        await page.goto(`http://127.0.0.1:${port}/`);
        return true;
      } catch {
        return false;
      }
    }, 10000, () => `shellinabox did not serve its page: ${log}`);
    let text = '';
    await until(async () => (text = await screenText(page)).includes('apply for a distro'), 20000,
      () => `the page never showed the menu:\n${text}`);
    // The menu fades in: its colours settle on the highlighted item's light red on red.
    let spans = [];
    await until(async () => (spans = await screenSpans(page)).some(([t, c]) => t.includes('apply as an artist') &&
      c === 'ansi203 bgAnsi124'), 10000, () => `the menu's colours never settled: ${JSON.stringify(spans)}`);
    text = await screenText(page);
    const lines = text.split('\n');
    const items = ['apply as an artist', 'apply as a coder', 'apply for a distro'].map((item) => {
      const row = lines.findIndex((line) => line.includes(item));
      assert.ok(row >= 0, `no "${item}" on the page:\n${text}`);
      return [row, lines[row].indexOf(item)];
    });
    assert.deepEqual(items.map(([row]) => row - items[0][0]), [0, 1, 2], `the items are not on three rows:\n${text}`);
    // The picture at the top left: the first item's text from column 33 of row 17.
    assert.deepEqual(items[0], [16, 32], `the first item is not at column 33 of row 17:\n${text}`);

    // Light red on red for the highlighted item, light red on black for the others: colours 203
    // on 124 and 203 on 16 of the 256, nothing in 24-bit colour (shellinabox has none).
    const span = (item) => spans.find(([t]) => t.includes(item));
    const shown = (item) => span(item).slice(1).join(' ');
    assert.equal(shown('apply as an artist'), 'ansi203 bgAnsi124 rgb(255, 95, 95) rgb(175, 0, 0)');
    assert.equal(shown('apply as a coder'), 'ansi203 bgAnsi16 rgb(255, 95, 95) rgb(0, 0, 0)');
    const classes = new Set(spans.flatMap(([, className]) => className.split(' ')));
    for (const name of classes) {
      assert.match(name, /^(ansi|bgAnsi)(Def|\d+)$/, `a cell of the class ${name}`);
      const n = Number(name.replace(/^\D+/, ''));
      assert.ok(name.endsWith('Def') || (n >= 16 && n <= 255), `a cell in colour ${name}, not one of the 256's fixed ones`);
    }
    console.log(`the menu in shellinabox: ${classes.size} colour classes, the highlighted item ${shown('apply as an artist')}`);

    await page.keyboard.press('Escape');
    await until(async () => (text = await screenText(page)).includes('Session closed'), 10000,
      () => `Escape did not end the program:\n${text}`);
    assert.ok(text.includes('upload your app to:'), `the exit picture is not left:\n${text}`);
    console.log('PASS: the menu in 256 colours in shellinabox, Escape ends it');
  } finally {
    await browser.close();
    try {
      process.kill(-server.pid, 'SIGTERM');
    } catch {
      // already gone
    }
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});

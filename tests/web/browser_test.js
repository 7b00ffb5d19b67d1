'use strict';
// The page in Debian's Chromium, against the real server and program:
// - the menu in the exact colours the program draws in a terminal of direct colour (tmux): every
//   blank and every full block of the screen, read from the screenshot's pixels;
// - a whole application of each kind typed in the page, with the editing keys, a multi-line
//   paste and an answer above 127, each file byte for byte the one the terminal gives;
// - a tab closed mid-form leaving its partial application;
// - the exit picture after Escape, as the terminal leaves it, with the ended-session notice,
//   and "start again";
// - on a touch screen, the key row and a tap that gives the terminal the keyboard;
// - a full server's message in the page, with no program started for it, and a refused
//   WebSocket's;
// - 8 MB of output taken whole by the page, Chromium's pongs telling the server what it took.
//
//   node browser_test.js PROGRAM
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, temporaryDirectory, until, childrenOf } = require('./lib');
const { findChromium, launch, pageScreen, waitScreen, cellPixels } = require('./browser');

const program = path.resolve(process.argv[2]);
const appFiles = path.resolve(__dirname, '..', 'e2e', 'app_files.sh');
const work = temporaryDirectory('web-browser');
const inbox = path.join(work, 'inbox');
fs.mkdirSync(inbox);
// The socket in the test's own folder, which goes with it (tmux 3.3 leaves it on kill-server).
const tmux = ['-S', path.join(work, 'tmux'), '-f', '/dev/null'];
const cleanups = [];

// What the terminal gives: the file's bytes as tests/e2e/app_files.sh spells them.
function appFile(kind, ...answers) {
  const run = spawnSync('bash', ['-c', 'source "$0"; app_file "$@"', appFiles, kind, ...answers]);
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout;
}

// The program in an 80x25 tmux pane: its menu, every cell's character and colours (direct
// colour, as tmux takes them), then its exit picture after Escape.
async function terminalPictures() {
  const exited = path.join(work, 'exited');
  spawnSync('tmux', [...tmux, 'new-session', '-d', '-x', '80', '-y', '25', `cd ${work} && ${program}; touch ${exited}; sleep 60`]);
  cleanups.push(() => spawnSync('tmux', [...tmux, 'kill-server']));
  spawnSync('tmux', [...tmux, 'set', '-g', 'escape-time', '0']);
  const capture = (...args) => spawnSync('tmux', [...tmux, 'capture-pane', '-p', ...args], { encoding: 'utf8' }).stdout;
  // The menu up, the title's hint gone, and nothing more drawn from one look to the next.
  let before = '';
  await until(() => {
    const now = capture('-e');
    const up = /48;2;170;0;0m *\x1b\[38;2;255;85;85mapply as an artist/.test(now) && !now.includes('press [esc] to exit');
    const settled = up && now === before;
    before = now;
    return settled;
  }, 20000, 'no menu in tmux');
  // tmux carries the colours from one line to the next.
  let fg = null;
  let bg = null;
  const menu = capture('-e').split('\n').slice(0, 25).map((line) => {
    const cells = [];
    for (const [, sgr, char] of line.matchAll(/\x1b\[([0-9;]*)m|([^\x1b])/gu)) {
      if (char !== undefined) {
        cells.push({ char, fg, bg });
        continue;
      }
      const codes = sgr.split(';').map(Number);
      for (let i = 0; i < codes.length; i++) {
        const hex = () => codes.slice(i + 2, i + 5).map((v) => v.toString(16).padStart(2, '0')).join('');
        if (codes[i] === 38 && codes[i + 1] === 2) [fg, i] = [hex(), i + 4];
        else if (codes[i] === 48 && codes[i + 1] === 2) [bg, i] = [hex(), i + 4];
        else if (codes[i] === 39) fg = null;
        else if (codes[i] === 49) bg = null;
        else if (codes[i] === 0) [fg, bg] = [null, null];
      }
    }
    return cells;
  });
  spawnSync('tmux', [...tmux, 'send-keys', 'Escape']);
  await until(() => fs.existsSync(exited), 10000, () => `the program did not end in tmux:\n${capture()}`);
  const exit = capture().split('\n').slice(0, 25).map((row) => row.replace(/\s+$/, '')).join('\n');
  spawnSync('tmux', [...tmux, 'kill-server']);
  return { menu, exit };
}

async function highlighted(page, item) {
  const pixel = await cellPixels(page);
  const rows = (await pageScreen(page)).split('\n');
  const row = 15 + item;
  const col = rows[row].indexOf('apply') - 1;
  return col >= 0 && pixel(col, row) === 'aa0000';
}

async function waitHighlight(page, item) {
  await until(() => highlighted(page, item), 20000, async () => `menu item ${item} never highlighted:\n${await pageScreen(page)}`);
}

// The menu's colours in the page against the terminal's: the background of every blank cell,
// the colour of every full block.
async function menuColours(page, reference) {
  let wrong = [];
  let checked = 0;
  // Until the page has drawn all of the menu the terminal had.
  await until(async () => {
    const pixel = await cellPixels(page);
    wrong = [];
    checked = 0;
    reference.forEach((cells, row) => cells.forEach((cell, col) => {
      const expected = cell.char === ' ' ? cell.bg : cell.char === '█' ? cell.fg : null;
      if (!expected) return;
      checked++;
      const seen = pixel(col, row);
      if (seen !== expected) wrong.push(`(${col},${row}) ${cell.char} ${seen} not ${expected}`);
    }));
    return wrong.length === 0;
  }, 10000, () => `cells in other colours than the terminal's: ${wrong.slice(0, 20).join(', ')}`);
  assert.ok(checked > 500, `only ${checked} cells to check`);
  const colours = new Set(reference.flat().flatMap((cell) => [cell.fg, cell.bg]));
  for (const vga of ['ffffff', 'aaaaaa', '555555', 'aa5500', 'aa0000', 'ff5555']) {
    assert.ok(colours.has(vga), `the menu shows no ${vga}`);
  }
  return checked;
}

// Each character as a key typed; one that puppeteer's keyboard has no key for comes from the
// key a French keyboard gives it on (2 for é).
async function type(page, text) {
  for (const char of text) {
    if (char.charCodeAt(0) <= 127) {
      await page.keyboard.type(char);
      continue;
    }
    const client = await page.createCDPSession();
    const key = { key: char, code: 'Digit2', windowsVirtualKeyCode: 50 };
    await client.send('Input.dispatchKeyEvent', { type: 'keyDown', text: char, unmodifiedText: char, ...key });
    await client.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    await client.detach();
  }
}

async function keys(page, ...names) {
  for (const name of names) {
    const parts = name.split('+');
    for (const part of parts.slice(0, -1)) await page.keyboard.down(part);
    await page.keyboard.press(parts[parts.length - 1]);
    for (const part of parts.slice(0, -1).reverse()) await page.keyboard.up(part);
  }
}

// A paste into the page's terminal, as the browser hands one to it.
async function paste(page, text) {
  await page.$eval('.xterm-helper-textarea', (area, pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    area.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

async function expectFile(name, bytes) {
  const file = path.join(inbox, name);
  await until(() => fs.existsSync(file), 10000, () => `no ${name} in the inbox: ${fs.readdirSync(inbox)}`);
  assert.ok(fs.readFileSync(file).equals(bytes), `${name} differs:\n${fs.readFileSync(file, 'latin1')}`);
}

async function applications(page) {
  // The artist form, with the editing keys.
  await keys(page, 'Enter');
  await waitScreen(page, 'handle -');
  await type(page, 'ixel gost');
  await keys(page, 'ArrowLeft', 'ArrowLeft', 'ArrowLeft');
  await type(page, 'h');
  await keys(page, 'Home');
  await type(page, 'p');
  await keys(page, 'End', 'Enter');
  await type(page, 'ann leex');
  await keys(page, 'Backspace', 'Enter');
  await type(page, '17\r01-02-79\rpg\r555-0101');
  await keys(page, 'Tab');
  await type(page, '5555-0102');
  await keys(page, 'Home', 'Delete', 'Enter');
  await type(page, '3\r12\rascii');
  await keys(page, 'Control+ArrowLeft');
  await type(page, 'ansi é ');
  await keys(page, 'Enter');
  await waitScreen(page, 'why do you want to join quindle?');
  await type(page, 'i drxw');
  await keys(page, 'ArrowLeft', 'ArrowLeft', 'Insert');
  await type(page, 'a');
  await keys(page, 'Insert', 'Enter');
  await type(page, 'a lot\r\rplease\r');
  await waitScreen(page, 'app saved as pg-art.app');
  await expectFile('pg-art.app', appFile('artist', 'pixel ghost', 'ann lee', '17', '01-02-79', 'pg', '555-0101',
    '555-0102', '3', '12', 'ansi é ascii', 'i draw', 'a lot', '', 'please'));
  await type(page, ' ');
  await waitHighlight(page, 1);

  // The coder form: Escape clears a field at once, Shift-Tab goes on.
  await keys(page, 'ArrowDown');
  await waitHighlight(page, 2);
  await keys(page, 'Enter');
  await waitScreen(page, 'handle -');
  await type(page, 'junk');
  await waitScreen(page, 'handle - junk');
  await keys(page, 'Escape');
  await until(async () => !(await pageScreen(page)).includes('handle - junk'), 5000, 'Escape did not clear the field');
  await type(page, 'nul');
  await keys(page, 'Shift+Tab');
  await type(page, 'bo\r25\r1/1/80\rn/\r\r\r9\r7\rasm, c\r');
  await waitScreen(page, 'why do you want to join quindle?');
  await type(page, 'code\r\r\r\r');
  await waitScreen(page, 'app saved as n_-coder.app');
  await expectFile('n_-coder.app', appFile('coder', 'nul', 'bo', '25', '1/1/80', 'n/', '', '', '9', '7', 'asm, c',
    'code', '', '', ''));
  await type(page, ' ');
  await waitHighlight(page, 2);

  // The distro form, with a paste of several lines into a field: its line ends are dropped.
  await keys(page, 'ArrowDown');
  await waitHighlight(page, 3);
  await keys(page, 'Enter');
  await waitScreen(page, 'bbs name -');
  await paste(page, 'the dark \nside\r\n');
  await waitScreen(page, 'bbs name - the dark side');
  await keys(page, 'Enter');
  await type(page, 'darth\ranakin\r45\r555-0199\r555-0200\r');
  await waitScreen(page, 'why do you want to join quindle?');
  await type(page, 'carry us\r\r\rok\r');
  await waitScreen(page, 'app saved as distro.app');
  await expectFile('distro.app', appFile('distro', 'the dark side', 'darth', 'anakin', '45', '555-0199', '555-0200',
    'carry us', '', '', 'ok'));
  await type(page, ' ');
  await waitHighlight(page, 3);
}

async function closedTab(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await waitHighlight(page, 1);
  await keys(page, 'Enter');
  await waitScreen(page, 'handle -');
  await type(page, 'left early\rhalf typ');
  await waitScreen(page, 'real name - half typ');
  await page.close();
  await expectFile('_art-partial.app', appFile('artist', 'left early', 'half typ'));
}

async function touch(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 400, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await page.goto(url);
  await waitHighlight(page, 1);
  assert.ok(await page.$eval('#keys', (row) => !row.hidden && row.offsetHeight > 0), 'no key row on a touch screen');
  const labels = await page.$$eval('#keys button', (buttons) => buttons.map((b) => b.textContent));
  assert.deepEqual(labels, ['Esc', '↑', '↓', '←', '→', '⌫', 'Tab', 'Enter']);
  const screen = await page.$eval('.xterm-screen', (e) => e.getBoundingClientRect().width);
  assert.ok(screen <= 400 - 16 && screen > 300, `the terminal is ${screen} wide in 400`);
  await page.$eval('.xterm-helper-textarea', (area) => area.blur());
  await page.tap('#terminal');
  assert.ok(await page.$eval('.xterm-helper-textarea', (area) => document.activeElement === area), 'a tap gave no focus');
  await page.tap('#keys [data-key=down]');
  await waitHighlight(page, 2);
  await page.tap('#keys [data-key=up]');
  await waitHighlight(page, 1);
  await page.tap('#keys [data-key=enter]');
  await waitScreen(page, 'handle -');
  assert.ok(await page.$eval('.xterm-helper-textarea', (area) => document.activeElement === area), 'a key took the focus');
  await page.keyboard.type('t');
  await waitScreen(page, 'handle - t');
  await page.tap('#keys [data-key=escape]');
  await until(async () => !(await pageScreen(page)).includes('handle - t'), 5000, 'Esc did not clear the field');
  await page.tap('#keys [data-key=tab]');
  await waitScreen(page, 'real name -');
  await page.close();
}

async function full(browser) {
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-sessions', '1']);
  cleanups.push(() => server.stop());
  const first = await browser.newPage();
  await first.goto(`${server.origin}/`);
  await waitHighlight(first, 1);
  const second = await browser.newPage();
  await second.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await second.goto(`${server.origin}/`);
  await until(() => second.$eval('#notice', (e) => !e.hidden && e.textContent === 'too many applicants right now, please try again in a minute'),
    10000, 'no message for a full server');
  // Said over the terminal, which shows nothing, and no touch keys beside it.
  const over = await second.$eval('#notice', (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 100 && r.height > 50;
  });
  assert.ok(over && await second.$eval('#keys', (e) => e.hidden), 'the refusal is not shown over the terminal alone');
  assert.equal(childrenOf(server.child.pid).length, 1, 'a program started for the refused page');
  await first.close();
  await second.close();
  assert.equal((await server.stop()).code, 0);
}

// A page whose WebSocket is refused before any session (here a server that takes only another
// public origin): the page says it could not reach the server, and the server logs why.
async function unreachable(browser) {
  const server = await startServer(['--inbox', inbox, '--program', program, '--origin', 'https://apply.example.org']);
  cleanups.push(() => server.stop());
  const page = await browser.newPage();
  await page.goto(`${server.origin}/`);
  await until(() => page.$eval('#status-text', (e) => e.textContent).then((t) => t === 'this page could not reach the application server'),
    10000, async () => `the page says "${await page.$eval('#status-text', (e) => e.textContent)}"`);
  await until(() => /127\.0\.0\.1: refused GET \/tty: 403, not from this page/.test(server.log), 5000, 'the refusal not in the log');
  assert.equal(childrenOf(server.child.pid).length, 0, 'a program started for the refused page');
  await page.close();
  assert.equal((await server.stop()).code, 0);
}

// A program that writes far more than the server holds for a browser: the page takes it all, the
// server's pings, which tell it what the page has taken, answered by Chromium as it reads.
async function lotsOfOutput(browser) {
  const file = path.join(work, 'writes-a-lot');
  fs.writeFileSync(file, "#!/bin/sh\nhead -c 8000000 /dev/zero | tr '\\0' 'y'\nprintf '\\r\\nall of it came\\r\\n'\nexec sleep 60\n", { mode: 0o755 });
  const server = await startServer(['--inbox', inbox, '--program', file]);
  cleanups.push(() => server.stop());
  const page = await browser.newPage();
  await page.goto(`${server.origin}/`);
  await waitScreen(page, 'all of it came', 60000);
  await page.close();
  assert.equal((await server.stop()).code, 0);
}

(async () => {
  const chromium = findChromium();
  if (!chromium) {
    console.log('SKIP: no chromium on PATH (tools/install-deps.sh load installs it)');
    process.exitCode = 77;
    return;
  }
  const reference = await terminalPictures();
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', '10']);
  cleanups.push(() => server.stop());
  const browser = await launch(chromium);
  cleanups.push(() => browser.close());
  const url = `${server.origin}/`;
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  await page.setViewport({ width: 1024, height: 700 });
  await page.goto(url);
  await waitHighlight(page, 1);
  const checked = await menuColours(page, reference.menu);

  await applications(page);
  await closedTab(browser, url);

  // Escape on the menu: the exit picture as the terminal leaves it, and the notice under it. (A
  // tab in the background draws nothing.)
  await page.bringToFront();
  await keys(page, 'Escape');
  await until(() => page.$eval('#status-text', (e) => e.textContent).then((t) => t === 'the session has ended'), 10000,
    'no ended-session notice');
  let last = '';
  await until(async () => (last = await pageScreen(page)) === reference.exit, 5000,
    () => `the exit picture differs from the terminal's:\n${last}\n---\n${reference.exit}`);
  assert.ok(await page.$eval('#again', (b) => !b.hidden), 'no button to start again');
  await page.click('#again');
  await waitHighlight(page, 1);
  await page.close();

  await touch(browser, url);
  await until(() => childrenOf(server.child.pid).length === 0, 10000, 'programs left after the pages closed');
  assert.equal((await server.stop()).code, 0, 'the server stopped with status 0');
  await full(browser);
  await unreachable(browser);
  await lotsOfOutput(browser);
  assert.deepEqual(problems, [], 'the page reported errors');
  assert.deepEqual(fs.readdirSync(inbox).sort(), ['_art-partial.app', 'distro.app', 'n_-coder.app', 'pg-art.app']);
  console.log(`PASS (${checked} cells of the menu in the terminal's colours)`);
})().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
}).finally(async () => {
  for (const cleanup of cleanups.reverse()) await Promise.resolve(cleanup()).catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
});

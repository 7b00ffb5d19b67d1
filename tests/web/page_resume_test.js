'use strict';
// The page in Debian's Chromium, against the real server and program, through a TCP relay of the
// test's own that can lose every connection and refuse new ones, as a network gone would:
// - a connection lost mid-form: "reconnecting…" over the terminal, no key taken meanwhile, the
//   page's tries 1, 2, 4 s apart, the token in sessionStorage and nowhere else (not the address,
//   not the server's log), the same program and screen once the network is back, the form
//   finished, its file whole; the same through DevTools' offline emulation;
// - a page left (pagehide) ending its session at once; one lost past the window told so;
// - on a phone, upright (390×844) and sideways (844×390): the title line, the hint to turn the
//   phone in portrait only, Backspace in the touch row, and once the session has ended the touch
//   keys hidden and the cursor gone; a screenshot of each;
// - --title on the page.
//
//   node page_resume_test.js PROGRAM [SCREENSHOT_DIR]
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { startServer, temporaryDirectory, until, sleep, childrenOf } = require('./lib');
const { findChromium, launch, pageScreen, waitScreen } = require('./browser');
const { appFile, answers } = require('./apps');

const program = path.resolve(process.argv[2]);
const work = temporaryDirectory('web-page-resume');
const shots = process.argv[3] ? path.resolve(process.argv[3]) : work;
const inbox = path.join(work, 'inbox');
fs.mkdirSync(inbox);
const cleanups = [];

// A relay from a port of its own to the server's; cut() loses every connection and refuses new
// ones until mend(); `tries` holds when each connection came.
async function relay(port) {
  const state = { open: true, sockets: new Set(), tries: [] };
  const listener = net.createServer((client) => {
    state.tries.push(Date.now());
    if (!state.open) return client.destroy();
    const upstream = net.connect(port, '127.0.0.1');
    for (const [a, b] of [[client, upstream], [upstream, client]]) {
      a.on('data', (d) => b.write(d));
      a.on('close', () => b.destroy());
      a.on('error', () => b.destroy());
      state.sockets.add(a);
      a.on('close', () => state.sockets.delete(a));
    }
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  state.port = listener.address().port;
  state.cut = () => {
    state.open = false;
    for (const socket of state.sockets) socket.destroy();
  };
  state.mend = () => {
    state.open = true;
  };
  cleanups.push(() => listener.close());
  return state;
}

const notice = (page) => page.$eval('#notice', (e) => (e.hidden ? '' : e.textContent));

async function typeText(page, text) {
  for (const char of text) await page.keyboard.type(char);
}

async function waitHighlight(page, item) {
  await until(() => page.$eval('.xterm-rows', (rows, row) => {
    const line = rows.children[row];
    return Boolean(line) && [...line.querySelectorAll('span')].some((span) => span.textContent.includes('apply') &&
      getComputedStyle(span).backgroundColor === 'rgb(170, 0, 0)');
  }, 15 + item), 20000, async () => `menu item ${item} never highlighted:\n${await pageScreen(page)}`);
}

// A connection lost in the middle of the form and found again, by the relay or by DevTools.
async function lostAndFound(browser, server) {
  const line = await relay(server.port);
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  const url = `http://127.0.0.1:${line.port}/`;
  await page.goto(url);
  await waitHighlight(page, 1);
  // Typed by puppeteer's keyboard, which has no key for é.
  const all = answers(3, 'artist', 'ab').map((answer) => answer.replace(/é/g, 'e'));
  await page.keyboard.press('Enter');
  await waitScreen(page, 'handle -');
  await typeText(page, `${all[0]}\r${all[1]}\r`);
  await waitScreen(page, 'age -');
  const token = await page.evaluate(() => sessionStorage.getItem('quindle-apply.resume'));
  assert.match(token || '', /^[A-Za-z0-9_-]{22}$/, 'no token in sessionStorage');
  const before = await pageScreen(page);
  const programs = childrenOf(server.child.pid);

  const cutAt = Date.now();
  line.tries.length = 0;
  line.cut();
  await until(async () => (await notice(page)) === 'reconnecting…', 5000, 'no "reconnecting…" over the terminal');
  await typeText(page, '99');
  await sleep(7500);
  const gaps = line.tries.map((at, i) => (at - (i ? line.tries[i - 1] : cutAt)) / 1000);
  assert.ok(gaps.length === 3 && Math.abs(gaps[0] - 1) < 0.5 && Math.abs(gaps[1] - 2) < 0.5 && Math.abs(gaps[2] - 4) < 0.5,
    `the tries came after ${gaps.map((g) => g.toFixed(1)).join(', ')} s, not 1, 2, 4`);
  line.mend();
  await until(async () => (await notice(page)) === '', 15000, 'the page did not come back');
  await until(async () => (await pageScreen(page)) === before, 5000, async () => `the screen differs after coming back:\n${await pageScreen(page)}`);
  assert.deepEqual(childrenOf(server.child.pid), programs, 'another program');
  assert.match(server.log, /session held for 60 s, its connection lost[\s\S]*session resumed\n/);
  assert.ok(!page.url().includes(token) && !server.log.includes(token), 'the token in the address or the log');

  // Offline by DevTools: the page's own socket cut, its tries failing until it is back on line.
  const devtools = await page.createCDPSession();
  await devtools.send('Network.enable');
  await typeText(page, `${all[2]}\r`);
  await waitScreen(page, 'birthdate -');
  const again = await pageScreen(page);
  await devtools.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await until(async () => (await notice(page)) === 'reconnecting…', 45000, 'no "reconnecting…" when offline');
  await sleep(2000);
  await devtools.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await until(async () => (await notice(page)) === '', 20000, 'the page did not come back on line');
  await until(async () => (await pageScreen(page)) === again, 5000, 'the screen differs after the offline spell');
  await devtools.detach();

  for (const answer of all.slice(3, -4)) await typeText(page, `${answer}\r`);
  await waitScreen(page, 'why do you want to join quindle?');
  for (const answer of all.slice(-4)) await typeText(page, `${answer}\r`);
  await waitScreen(page, 'app saved as');
  const name = /app saved as (\S+)/.exec(await pageScreen(page))[1];
  assert.ok(fs.readFileSync(path.join(inbox, name)).equals(appFile('artist', all)), `${name} differs after two losses`);
  await page.keyboard.press('Space');
  await waitHighlight(page, 1);

  // The page left: its session ends at once, not held.
  const held = (server.log.match(/session held/g) || []).length;
  await page.close({ runBeforeUnload: false });
  await until(() => childrenOf(server.child.pid).length === 0, 10000, 'the program did not end with the page');
  assert.equal((server.log.match(/session held/g) || []).length, held, 'a page left was held');
}

// Lost for longer than the window: the page says so once it is back, rather than that the session
// ended as one does that ends by itself.
async function lostTooLong(browser) {
  const server = await startServer(['--inbox', inbox, '--program', program, '--resume-window', '2']);
  cleanups.push(() => server.stop());
  const line = await relay(server.port);
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${line.port}/`);
  await waitHighlight(page, 1);
  line.cut();
  await until(async () => (await notice(page)) === 'reconnecting…', 5000, 'no "reconnecting…" over the terminal');
  await until(() => /held session expired/.test(server.log), 10000, 'the window did not run out');
  line.mend();
  const status = () => page.$eval('#status', (e) => (e.hidden ? '' : e.querySelector('#status-text').textContent));
  await until(async () => (await status(page)) !== '', 20000, 'the page never said the session had ended');
  assert.equal(await status(page), 'the connection was lost for too long: the session has ended');
  assert.equal(await notice(page), '', '"reconnecting…" left over the terminal');
  await page.close();
}

// On a phone, upright and sideways.
async function phone(browser, server) {
  const sizes = [['portrait', 390, 844, true], ['landscape', 844, 390, false]];
  for (const [name, width, height, hinted] of sizes) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.goto(`${server.origin}/`);
    await waitHighlight(page, 1);
    assert.equal(await page.$eval('#title', (e) => (e.offsetHeight > 0 ? e.textContent : '')), 'join <the> group', `${name}: the title line`);
    assert.equal(await page.title(), 'join <the> group', `${name}: the page's title`);
    assert.equal(await page.$eval('#turn', (e) => !e.hidden && e.offsetHeight > 0), hinted, `${name}: the hint to turn sideways`);
    const fits = await page.evaluate(() => {
      const r = document.querySelector('.xterm-screen').getBoundingClientRect();
      const keys = document.getElementById('keys').getBoundingClientRect();
      return r.right <= window.innerWidth && keys.bottom <= window.innerHeight &&
        (r.width > window.innerWidth * 0.8 || r.height > window.innerHeight * 0.65);
    });
    assert.ok(fits, `${name}: the terminal or its keys do not fit the screen`);
    await page.tap('#keys [data-key=enter]');
    await waitScreen(page, 'handle -');
    await page.keyboard.type('abc');
    await waitScreen(page, 'handle - abc');
    await page.tap('#keys [data-key=backspace]');
    await until(async () => /handle - ab$/m.test(await pageScreen(page)), 5000, `${name}: Backspace in the touch row did nothing`);
    await page.screenshot({ path: path.join(shots, `web-phone-${name}.png`) });
    await page.close();

    // Escape on the menu ends the session (a form cannot be left early).
    const last = await browser.newPage();
    await last.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await last.goto(`${server.origin}/`);
    await waitHighlight(last, 1);
    await last.tap('#keys [data-key=escape]');
    await until(() => last.$eval('#status-text', (e) => e.textContent === 'the session has ended'), 10000, `${name}: the session did not end`);
    assert.ok(await last.$eval('#keys', (e) => e.hidden || e.offsetHeight === 0), `${name}: touch keys after the end`);
    // The page hides the cursor after the program's last output, which its terminal may still be
    // drawing: once drawn, it is gone.
    await until(async () => (await last.$$eval('.xterm-rows .xterm-cursor', (c) => c.length)) === 0, 5000, `${name}: a cursor after the end`);
    await last.close();
  }
}

(async () => {
  const chromium = findChromium();
  if (!chromium) {
    console.log('SKIP: no chromium on PATH (tools/install-deps.sh load installs it)');
    process.exitCode = 77;
    return;
  }
  const server = await startServer(['--inbox', inbox, '--program', program, '--resume-window', '60', '--title', 'join <the> group']);
  cleanups.push(() => server.stop());
  const browser = await launch(chromium);
  cleanups.push(() => browser.close());
  // One page at a time: a page in the background draws nothing.
  await lostAndFound(browser, server);
  await lostTooLong(browser);
  await phone(browser, server);
  console.log('PASS');
})().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
}).finally(async () => {
  for (const cleanup of cleanups.reverse()) await Promise.resolve(cleanup()).catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
});

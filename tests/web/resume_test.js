'use strict';
// Sessions that come back, against the real server with ws as the client: the token sent first
// to a client offering quindle.v1 and to no other; a connection lost mid-form held with its
// program running, and taken back within the window by a fresh terminal, which is sent the screen
// as the lost one showed it (every cell and colour, palette mode's entries included) and the
// program's modes, and by the lost terminal itself; the form finished after two losses, its file
// whole; a second connection taking a session over (4409); a token after the window, or never
// given, closed with 4404 and nothing started, the partial kept; a close on purpose (1000, 1001)
// ending at once; the window of 0; a held session counted in the limits; the token never in the
// log.
//
//   node resume_test.js PROGRAM
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Applicant, KEYS, until, sleep, temporaryDirectory, startServer, childrenOf } = require('./lib');
const { appFile, answers, openForm, typeAnswers, finish } = require('./apps');

const program = path.resolve(process.argv[2]);
const work = temporaryDirectory('web-resume');
const servers = [];
const V1 = ['quindle.v1'];

async function server(name, args = []) {
  const inbox = path.join(work, name);
  fs.mkdirSync(inbox);
  const started = await startServer(['--inbox', inbox, '--program', program, ...args]);
  started.inbox = inbox;
  servers.push(started);
  return started;
}

const comeBack = (token) => ['quindle.v1', `quindle.resume.${token}`];

// A new session over quindle.v1: its token, and the applicant at the menu.
async function newSession(on) {
  const applicant = await new Applicant(on, { protocols: V1 }).connect();
  assert.equal(applicant.ws.protocol, 'quindle.v1');
  await applicant.waitForHighlight(1);
  assert.equal(applicant.texts.length, 1, `not one text message: ${applicant.texts}`);
  const { resume } = JSON.parse(applicant.texts[0]);
  assert.match(resume, /^[A-Za-z0-9_-]{22}$/, 'the token: 128 bits in base64url');
  return { applicant, token: resume };
}

// What a terminal shows once the output has stopped for a while: every cell, and the cursor.
async function settled(applicant) {
  let before = null;
  for (;;) {
    await sleep(300);
    const now = [...(await applicant.cells()), `cursor ${applicant.term.buffer.active.cursorX},${applicant.term.buffer.active.cursorY}`];
    if (before && now.join('\n') === before.join('\n')) return now;
    before = now;
  }
}

async function sameScreen(applicant, expected, what) {
  await until(async () => (await settled(applicant)).join('\n') === expected.join('\n'), 10000, async () => {
    const shown = await settled(applicant);
    const differ = shown.map((row, y) => (row === expected[y] ? null : `row ${y}:\n  shown    ${row}\n  expected ${expected[y]}`)).filter(Boolean);
    return `${what}: the screen differs:\n${differ.slice(0, 3).join('\n')}`;
  });
}

// The token protocol, a whole form with two losses on the way, and a takeover.
async function lostAndFound() {
  const on = await server('found');
  const plain = await new Applicant(on).connect();
  await plain.waitForHighlight(1);
  assert.equal(plain.ws.protocol, '', 'a protocol chosen for a client that offered none');
  assert.deepEqual(plain.texts, [], 'a text message to a client that offered no subprotocol');
  plain.close();

  const { applicant: first, token } = await newSession(on);
  const other = await newSession(on);
  assert.notEqual(token, other.token, 'two sessions with one token');
  other.applicant.close(1000);
  const all = answers(7, 'artist', 'ab');
  await openForm(first, 'artist');
  await typeAnswers(first, all.slice(0, 3));
  await first.waitFor(all[1]);
  const before = await settled(first);
  // Palette mode: the program has set the terminal's entries, and the cells name them.
  assert.ok(first.palette.includes('aa0000') && before.some((row) => row.includes('/aa0000')), 'not in palette mode');
  const [pid] = childrenOf(on.child.pid).filter((child) => fs.readFileSync(`/proc/${child}/cmdline`, 'utf8').startsWith(program));
  first.drop();
  await until(() => /session held for 120 s/.test(on.log), 5000, 'no hold in the log');
  assert.ok(childrenOf(on.child.pid).includes(pid), 'the held program ended');

  // A fresh terminal, as another device would bring: the same program, no text, the screen.
  const fresh = await new Applicant(on, { protocols: comeBack(token) }).connect();
  await sameScreen(fresh, before, 'a fresh terminal');
  assert.deepEqual(fresh.texts, [], 'a text message on the way back');
  // and the modes the program set at its start: a paste bracketed, the cursor keys' own mode.
  const { bracketedPasteMode, applicationCursorKeysMode, applicationKeypadMode } = fresh.term.modes;
  assert.deepEqual({ bracketedPasteMode, applicationCursorKeysMode, applicationKeypadMode },
    { bracketedPasteMode: true, applicationCursorKeysMode: true, applicationKeypadMode: true }, 'the modes on a fresh terminal');
  assert.ok(childrenOf(on.child.pid).includes(pid), 'another program');
  assert.match(on.log, /session resumed\n/);
  await typeAnswers(fresh, all.slice(3, 5));
  await fresh.waitFor('home phone number -');

  // A second connection on the token takes the session over; the first is told.
  const taker = await new Applicant(on, { protocols: comeBack(token) }).connect();
  assert.deepEqual(await fresh.waitClosed(5000), { code: 4409, reason: 'the session was taken up by another connection' });
  await sameScreen(taker, await settled(fresh), 'the terminal taking over');
  await typeAnswers(taker, all.slice(5, 7));
  await taker.waitFor(all[6]);

  // Lost again, and back in the terminal that was lost, as the page comes back.
  const shown = await settled(taker);
  taker.drop();
  await until(() => (on.log.match(/session held/g) || []).length === 2, 5000, 'no second hold');
  await taker.connect();
  await sameScreen(taker, shown, 'the lost terminal itself');
  await typeAnswers(taker, all.slice(7, -4));
  await taker.waitFor('why do you want to join quindle?');
  await typeAnswers(taker, all.slice(-4));
  const name = await finish(taker, 'artist');
  assert.deepEqual(fs.readFileSync(path.join(on.inbox, name)), appFile('artist', all), 'the file after two losses');
  await until(() => /status 0; 0 open/.test(on.log), 5000, 'the session did not end');
  assert.ok(!on.log.includes(token) && !on.log.includes(other.token), 'a token in the log');
}

// Tokens that open nothing: after the window (the partial kept), never given, after the end.
async function ended() {
  const on = await server('ended', ['--resume-window', '2']);
  const { applicant, token } = await newSession(on);
  applicant.type(KEYS.enter);
  await applicant.waitFor('handle -');
  applicant.type(`held${KEYS.enter}`);
  await applicant.waitFor('real name -');
  applicant.drop();
  await until(() => /held session expired, hung up/.test(on.log), 5000, 'the window did not expire');
  const partial = () => fs.readdirSync(on.inbox).filter((name) => name.endsWith('-partial.app'));
  await until(() => partial().length === 1, 10000, () => `no partial after the window: ${fs.readdirSync(on.inbox)}`);
  assert.ok(fs.readFileSync(path.join(on.inbox, partial()[0]), 'latin1').includes('handle ........... held\r\n'), `the partial: ${fs.readFileSync(path.join(on.inbox, partial()[0]), 'latin1').slice(0, 300)}`);
  const cases = [['after the window', token], ['never given', 'AAAAAAAAAAAAAAAAAAAAAA'], ['empty', '']];
  for (const [what, given] of cases) {
    const late = await new Applicant(on, { protocols: comeBack(given) }).connect();
    assert.deepEqual(await late.waitClosed(5000), { code: 4404, reason: 'that session has ended' }, what);
    assert.equal(late.bytesIn, 0, `${what}: output`);
    assert.equal(childrenOf(on.child.pid).length, 0, `${what}: a program started`);
  }
}

// A close on purpose ends at once; a window of 0 holds nothing and gives no token.
async function onPurpose() {
  const on = await server('purpose');
  for (const code of [1000, 1001]) {
    const { applicant, token } = await newSession(on);
    applicant.close(code);
    await until(() => childrenOf(on.child.pid).length === 0, 10000, `${code}: the program did not end at once`);
    const late = await new Applicant(on, { protocols: comeBack(token) }).connect();
    assert.equal((await late.waitClosed(5000)).code, 4404, `${code}: resumed`);
  }
  assert.doesNotMatch(on.log, /held/, 'a session closed on purpose was held');

  const off = await server('off', ['--resume-window', '0']);
  const applicant = await new Applicant(off, { protocols: V1 }).connect();
  await applicant.waitForHighlight(1);
  assert.deepEqual(applicant.texts, [], 'a token with the window off');
  applicant.drop();
  await until(() => /status 129; 0 open/.test(off.log), 10000, 'a lost session kept with the window off');
  assert.doesNotMatch(off.log, /held/);
}

// A held session counts in the limits: the address's one place stays taken until it ends.
async function counted() {
  const on = await server('counted', ['--max-per-address', '1', '--resume-window', '3']);
  const { applicant, token } = await newSession(on);
  applicant.drop();
  await until(() => /session held/.test(on.log), 5000, 'not held');
  const next = await new Applicant(on, { protocols: V1 }).connect();
  assert.equal((await next.waitClosed(5000)).code, 1013, 'a new session beside the held one');
  const back = await new Applicant(on, { protocols: comeBack(token) }).connect();
  await back.waitForHighlight(1);
  back.close(1000);
  await until(() => /status 129; 0 open/.test(on.log), 10000, 'the session did not end');
  const again = await new Applicant(on, { protocols: V1 }).connect();
  await again.waitForHighlight(1);
  again.close(1000);
}

(async () => {
  await Promise.all([lostAndFound(), ended(), onPurpose(), counted()]);
  for (const each of servers) assert.equal((await each.stop()).code, 0, 'the server stopped with status 0');
  console.log('PASS');
})().catch(async (error) => {
  console.log(`FAIL: ${error.stack || error}`);
  for (const each of servers) console.log(each.log);
  process.exitCode = 1;
}).finally(async () => {
  for (const each of servers) await each.stop();
  fs.rmSync(work, { recursive: true, force: true });
  await sleep(0);
});

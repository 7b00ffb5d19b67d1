'use strict';
// The web server under load, over WebSockets without a browser:
// - 50 applicants at once, several with the same abbreviation, all sending their last answer at
//   the same moment: 50 files, each byte for byte its applicant's under the name its screen
//   showed, named as the inbox numbers them; a 51st refused with the message, a wrong Origin
//   refused, neither starting a program;
// - a client that stops reading from a program that writes without end: the server's memory
//   stays bounded while it waits, and the client, answering no ping, is dropped after 30 s;
// - SIGTERM with 10 sessions mid-form: 10 partial applications, no process left, status 0.
//
//   node load_test.js PROGRAM
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Applicant, startServer, temporaryDirectory, until, sleep, childrenOf, memoryKiB, bytesBetween } = require('./lib');
const { appFile, answers, openForm, typeAnswers, fillIn, finish } = require('./apps');

const program = path.resolve(process.argv[2]);
const work = temporaryDirectory('web-load');
const servers = [];

function inboxAt(name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  return dir;
}

async function fifty() {
  const inbox = inboxAt('fifty');
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', '60']);
  servers.push(server);
  const people = [];
  for (let n = 1; n <= 50; n++) {
    const kind = n <= 20 ? 'artist' : n <= 35 ? 'coder' : 'distro';
    const abbr = kind === 'distro' ? '' : ['pg', 'pg', 'pg', 'zx', 'ab'][n % 5];
    people.push({ n, kind, abbr, all: answers(n, kind, abbr), applicant: new Applicant(server) });
  }
  await Promise.all(people.map((p) => p.applicant.connect()));
  await until(() => childrenOf(server.child.pid).length === 50, 5000, 'not 50 programs');

  const extra = await new Applicant(server).connect();
  assert.deepEqual(await extra.waitClosed(5000),
    { code: 1013, reason: 'too many applicants right now, please try again in a minute' }, 'the 51st');
  const foreign = await new Applicant(server, { origin: 'http://apply.example.org' }).connect().then(() => null, (e) => e);
  assert.equal(foreign && foreign.status, 403, 'a wrong Origin');
  assert.equal(childrenOf(server.child.pid).length, 50, 'a program started for a refused one');

  const started = Date.now();
  await Promise.all(people.map((p) => fillIn(p.applicant, p.kind, p.all)));
  for (const p of people) p.applicant.type('\r');
  const names = await Promise.all(people.map((p) => finish(p.applicant, p.kind)));
  const seconds = (Date.now() - started) / 1000;

  // Each file its applicant's, under the name its screen showed; the names of one kind and
  // abbreviation numbered from the usual one up.
  const groups = new Map();
  people.forEach((p, i) => {
    const file = path.join(inbox, names[i]);
    assert.ok(fs.existsSync(file), `applicant ${p.n}: no ${names[i]}`);
    assert.ok(fs.readFileSync(file).equals(appFile(p.kind, p.all)), `applicant ${p.n}: ${names[i]} is not its application`);
    assert.equal(fs.statSync(file).mode & 0o777, 0o640, `${names[i]}: mode`);
    const base = p.kind === 'distro' ? 'distro' : `${p.abbr}-${p.kind === 'artist' ? 'art' : 'coder'}`;
    groups.set(base, [...(groups.get(base) || []), names[i]]);
  });
  for (const [base, taken] of groups) {
    const expected = taken.map((_, i) => (i === 0 ? `${base}.app` : `${base}_${String(i + 1).padStart(4, '0')}.app`));
    assert.deepEqual([...taken].sort(), expected.sort(), `the names of ${base}`);
  }
  assert.equal(fs.readdirSync(inbox).length, 50, `the inbox holds ${fs.readdirSync(inbox)}`);
  await until(() => (server.log.match(/session ended, status 0;/g) || []).length === 50, 10000, 'not every program ended with 0');
  assert.equal((await server.stop()).code, 0);
  return seconds;
}

// A program that writes without end (its arguments, the inbox's, are not read): bytes that do not
// compress, so that what waits is what was written, or `yes`, whose lines compress to almost
// nothing, so that what the server holds is not what was written.
function floodProgram(command) {
  const file = path.join(work, `writes-${command.split(' ')[0]}`);
  fs.writeFileSync(file, `#!/bin/sh\nexec ${command}\n`, { mode: 0o755 });
  return file;
}

async function stopsReading(command) {
  const server = await startServer(['--inbox', inboxAt(`flood-${command.split(' ')[0]}`), '--program', floodProgram(command)]);
  servers.push(server);
  const reader = new Applicant(server);
  // Random bytes are no screen to draw.
  reader.term.write = () => {};
  await reader.connect();
  // A client that reads along for a moment, then stops reading at all, pings too. Its own
  // socket paused alone would be read again as soon as its receiver had inflated what it held.
  await until(() => reader.bytesIn > 1024 * 1024, 10000, 'nothing came');
  reader.ws.pause();
  const pausedAt = Date.now();
  // Its program comes to wait on its terminal once what the client does not read has filled the
  // sockets' buffers and the server's: asleep in a write, its CPU time the same from one look to
  // the next. The server has then still to send what it held (up to its window: thousands of
  // small messages, each compressed), and is at rest once the bytes between it and the client no
  // longer grow. How long all that takes is the machine's.
  const [pid] = childrenOf(server.child.pid);
  const ticksOf = (of) => fs.readFileSync(`/proc/${of}/stat`, 'utf8').split(') ')[1].split(' ').slice(11, 13).map(Number).reduce((a, b) => a + b);
  const asleepInWrite = () => {
    const state = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[0];
    return state === 'S' && fs.readFileSync(`/proc/${pid}/syscall`, 'utf8').split(' ')[0] === '1';
  };
  const inFlight = () => bytesBetween(reader.ws._socket.localPort, server.port);
  let last = -1;
  await until(async () => {
    const was = last;
    last = ticksOf(pid);
    if (!asleepInWrite() || last !== was) return false;
    const held = inFlight();
    await sleep(250);
    return inFlight() === held && ticksOf(pid) === last;
  }, 20000, () => `the program or the server still ran 20 s after its client stopped reading (${ticksOf(pid)} ticks, ${inFlight()} bytes in flight)`);
  const waiting = (Date.now() - pausedAt) / 1000;
  // And it goes on waiting, and the server with it, no larger, until the client is dropped for
  // its unanswered pings, 30 to 40 s after it stopped.
  const base = memoryKiB(server.child.pid);
  let peak = base;
  const programBefore = ticksOf(pid);
  const serverBefore = ticksOf(server.child.pid);
  const restingSince = Date.now();
  let programTicks = 0;
  let serverTicks = 0;
  await until(() => {
    peak = Math.max(peak, memoryKiB(server.child.pid));
    if (fs.existsSync(`/proc/${pid}`)) programTicks = ticksOf(pid) - programBefore;
    serverTicks = ticksOf(server.child.pid) - serverBefore;
    return /session ended, status 129/.test(server.log);
  }, 45000, 'the client that answers no ping was not dropped');
  const rested = (Date.now() - restingSince) / 1000;
  assert.ok(programTicks < 20, `the program ran ${programTicks} ticks after it came to wait, not waiting on its terminal`);
  // A waiting server looks at /proc once a second and pings every 10 s, well under a millisecond
  // each: a tick (10 ms of CPU) every few seconds, a few more on a loaded machine. One that spins
  // (a write retried at once, a timer on no delay) runs tens a second.
  const perSecond = serverTicks / rested;
  assert.ok(perSecond < 2, `the server ran ${serverTicks} ticks in ${rested.toFixed(1)} s while its client read nothing`);
  assert.ok(peak - base < 16 * 1024, `the server grew from ${base} to ${peak} KiB while the client read nothing`);
  const after = (Date.now() - pausedAt) / 1000;
  assert.ok(after >= 29, `dropped after ${after} s`);
  reader.ws.terminate();
  assert.equal((await server.stop()).code, 0);
  return { base, peak, waiting, after, perSecond };
}

async function sigterm() {
  const inbox = inboxAt('stopped');
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', '10']);
  servers.push(server);
  const people = [];
  for (let n = 1; n <= 10; n++) {
    const kind = ['artist', 'coder', 'distro'][n % 3];
    const abbr = `q${'abcdefghij'[n - 1]}`;
    const all = answers(60 + n, kind, abbr);
    // Some answers given, the next one (a name, or a phone number) half typed.
    const given = kind === 'distro' ? 2 : 5;
    const half = kind === 'distro' ? `half ${n}` : `555-77${n}`;
    people.push({ n, kind, abbr, half, typed: [...all.slice(0, given), half], applicant: new Applicant(server) });
  }
  await Promise.all(people.map(async (p) => {
    await p.applicant.connect();
    await openForm(p.applicant, p.kind);
    await typeAnswers(p.applicant, p.typed, { last: false });
    await p.applicant.waitFor(p.half);
  }));
  await until(() => childrenOf(server.child.pid).length === 10, 5000, 'not 10 programs');
  const programs = childrenOf(server.child.pid);
  const started = Date.now();
  const { code, signal } = await server.stop();
  const seconds = (Date.now() - started) / 1000;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, 'the server\'s status after SIGTERM');
  await until(() => programs.every((pid) => !fs.existsSync(`/proc/${pid}`)), 5000, 'programs left behind');
  const files = fs.readdirSync(inbox);
  assert.equal(files.length, 10, `the inbox holds ${files}`);
  const contents = files.map((name) => fs.readFileSync(path.join(inbox, name)));
  for (const p of people) {
    const expected = appFile(p.kind, p.typed);
    const at = contents.findIndex((bytes) => bytes.equals(expected));
    assert.ok(at >= 0, `applicant ${p.n}: no partial application holds what was typed`);
    assert.match(files[at], p.kind === 'distro' ? /^distro-partial(_\d{4})?\.app$/ : new RegExp(`^${p.abbr}-(art|coder)-partial\\.app$`));
  }
  // The server is gone, but each client may hear its socket's close a moment later.
  await until(() => people.every((p) => p.applicant.closed), 5000,
    () => `sockets still open: ${people.filter((p) => !p.applicant.closed).map((p) => p.n)}`);
  return seconds;
}

(async () => {
  const seconds = await fifty();
  const [{ base, peak, waiting, after, perSecond }, yes] = await Promise.all([stopsReading('cat /dev/urandom'), stopsReading('yes')]);
  const stopSeconds = await sigterm();
  console.log(`PASS: 50 applications in ${seconds.toFixed(1)} s; a client reading nothing: the server at ${base} KiB, ` +
    `at most ${peak} KiB, it and its program at rest ${waiting.toFixed(1)} s after it stopped, the server then at ${perSecond.toFixed(2)} ticks a second, dropped after about ${Math.round(after)} s; ` +
    `\`yes\` to it: at most ${yes.peak} KiB from ${yes.base}, at rest after ${yes.waiting.toFixed(1)} s, then ${yes.perSecond.toFixed(2)} ticks a second; SIGTERM with 10 sessions: ended in ${stopSeconds.toFixed(1)} s`);
})().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  for (const server of servers) console.log(server.log.split('\n').slice(-30).join('\n'));
  process.exitCode = 1;
}).finally(async () => {
  for (const server of servers) await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

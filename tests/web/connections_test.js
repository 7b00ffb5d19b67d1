'use strict';
// The web server's raw connections under a stranger's flood, without a browser:
// - from 127.0.0.2, 30 connections that send a request's headers a byte a second and never
//   finish them, then 10,000 that send nothing, while 20 applicants from 127.0.0.1 apply whole:
//   every application lands, the server keeps at most its cap on one address open beside the
//   sessions' own descriptors, and closes what has sent no whole request after 10 s;
// - a connection past the cap in all closed at once;
// - a keep-alive connection left idle after a request is closed after 5 s;
// - out of descriptors (its limit lowered under it): the server logs it once, refuses, goes on,
//   and takes an applicant again once descriptors are free.
//
//   node connections_test.js PROGRAM
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { Applicant, startServer, temporaryDirectory, until, childrenOf } = require('./lib');
const { appFile, answers, fillIn, finish } = require('./apps');

const program = path.resolve(process.argv[2]);
const work = temporaryDirectory('web-connections');
const inbox = path.join(work, 'inbox');
fs.mkdirSync(inbox);
const servers = [];
const PER_ADDRESS = 32;
const descriptors = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;

// A connection from ADDRESS; resolves once connected (or refused) with when it opened and a
// promise of when the server closed it, which only a client that reads learns.
function open(server, address, { reads = true } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect({ port: server.port, host: '127.0.0.1', localAddress: address });
    if (!reads) socket.pause();
    const opened = Date.now();
    socket.on('error', () => {});
    const closed = new Promise((done) => socket.on('close', () => done(Date.now())));
    socket.on('connect', () => resolve({ socket, opened, closed }));
    closed.then(() => resolve({ socket, opened, closed }));
  });
}

// The applicants, as the load test's: each file its applicant's.
async function applyWhole(server, count) {
  const people = Array.from({ length: count }, (_, i) => {
    const n = i + 1;
    const kind = ['artist', 'coder', 'distro'][n % 3];
    const abbr = kind === 'distro' ? '' : `c${'abcdefghijklmnopqrstu'[n]}`;
    return { n, kind, all: answers(n, kind, abbr), applicant: new Applicant(server) };
  });
  await Promise.all(people.map((p) => p.applicant.connect()));
  await Promise.all(people.map((p) => fillIn(p.applicant, p.kind, p.all)));
  for (const p of people) p.applicant.type('\r');
  const names = await Promise.all(people.map((p) => finish(p.applicant, p.kind)));
  people.forEach((p, i) => {
    assert.ok(fs.readFileSync(path.join(inbox, names[i])).equals(appFile(p.kind, p.all)), `applicant ${p.n}: ${names[i]}`);
  });
  return people.map((p) => p.applicant);
}

async function flood() {
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', '20']);
  servers.push(server);
  const pid = server.child.pid;
  const idle = descriptors(pid);
  let peak = idle;
  let sessions = 0;
  const sampler = setInterval(() => {
    const now = descriptors(pid);
    const programs = childrenOf(pid).length;
    // The allowance: the cap on one address, beside the descriptors of the sessions open now.
    if (now > peak) [peak, sessions] = [now, programs];
  }, 20);
  const applying = applyWhole(server, 20);

  // Headers a byte a second, never ending.
  const slow = await Promise.all(Array.from({ length: 30 }, () => open(server, '127.0.0.2')));
  const trickle = setInterval(() => {
    for (const { socket } of slow) if (!socket.destroyed) socket.write(socket.sent ? 'x' : 'GET / HTTP/1.1\r\nX-Slow: ');
    for (const s of slow) s.socket.sent = true;
  }, 1000);
  // Connections that send nothing and read nothing, as a flood's would: the server must close its
  // side without the client's help.
  const quiet = [];
  for (let batch = 0; batch < 20; batch++) {
    quiet.push(...await Promise.all(Array.from({ length: 500 }, () => open(server, '127.0.0.2', { reads: false }))));
  }
  const applicants = await applying;
  const closedAt = await Promise.all(slow.map((c) => c.closed));
  clearInterval(trickle);
  const kept = slow.map((c, i) => closedAt[i] - c.opened).filter((ms) => ms > 2000);
  assert.ok(kept.length > 0, 'no slow-header connection was let in to time out');
  for (const ms of kept) assert.ok(ms > 9000 && ms < 14000, `a connection with no whole request closed after ${ms} ms`);
  for (const a of applicants) await a.waitClosed();
  await until(() => descriptors(pid) <= idle, 15000, () => `the server still holds ${descriptors(pid)} descriptors, ${idle} with nothing open`);
  clearInterval(sampler);
  for (const c of quiet) c.socket.destroy();

  // Per session: its socket and its terminal; the server's own besides.
  const perSession = 2;
  assert.ok(peak <= idle + PER_ADDRESS + perSession * sessions + 4,
    `the server held ${peak} descriptors with ${sessions} sessions (${idle} with none)`);
  await until(() => /127\.0\.0\.2: connection refused, 32 open from it/.test(server.log), 5000, 'the refusals not logged');
  return { server, idle, peak, sessions, kept: kept.length };
}

// A request answered on a keep-alive connection, and then nothing: closed after 5 s.
async function keepAlive(server) {
  const c = await open(server, '127.0.0.3');
  c.socket.write(`GET /page.css HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n\r\n`);
  const answered = await new Promise((resolve) => c.socket.once('data', () => resolve(Date.now())));
  const ms = (await c.closed) - answered;
  assert.ok(ms > 4000 && ms < 8000, `an idle keep-alive closed after ${ms} ms`);
  return ms;
}

// Out of descriptors: a limit a few over what the server holds, and more connections than that.
async function starved(server) {
  const pid = server.child.pid;
  const limit = descriptors(pid) + 8;
  const set = (soft) => spawnSync('prlimit', [`--pid=${pid}`, `--nofile=${soft}:`], { encoding: 'utf8' });
  const was = spawnSync('prlimit', [`--pid=${pid}`, '--nofile', '--raw', '--noheadings', '--output=SOFT'], { encoding: 'utf8' }).stdout.trim();
  const lowered = set(limit);
  assert.equal(lowered.status, 0, lowered.stderr);
  const many = await Promise.all(Array.from({ length: 30 }, () => open(server, '127.0.0.4')));
  await until(() => /out of file descriptors \(EMFILE\)/.test(server.log), 5000, 'running out not logged');
  assert.equal(server.exited, null, 'the server ended out of descriptors');
  for (const c of many) c.socket.destroy();
  await Promise.all(many.map((c) => c.closed));
  const applicant = await new Applicant(server).connect();
  await applicant.waitForHighlight(1);
  applicant.close();
  await applicant.waitClosed();
  assert.equal((server.log.match(/out of file descriptors/g) || []).length, 1, 'running out logged more than once');
  set(was);
}

// The cap in all: past it a connection from any address is closed as soon as it is taken.
async function inAll() {
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-connections', '10', '--max-sessions', '2']);
  servers.push(server);
  const first = await Promise.all(Array.from({ length: 10 }, (_, i) => open(server, `127.0.1.${i + 1}`)));
  const more = await Promise.all(Array.from({ length: 5 }, (_, i) => open(server, `127.0.2.${i + 1}`)));
  const refusedAt = await Promise.all(more.map((c) => c.closed));
  more.forEach((c, i) => assert.ok(refusedAt[i] - c.opened < 2000, 'a connection over the cap in all was kept'));
  await until(() => /: connection refused, 10 open in all/.test(server.log), 5000, 'the cap in all not logged');
  for (const c of first) c.socket.destroy();
  assert.equal((await server.stop()).code, 0);
}

(async () => {
  await inAll();
  const { server, idle, peak, sessions, kept } = await flood();
  const keepAliveMs = await keepAlive(server);
  await starved(server);
  assert.equal((await server.stop()).code, 0);
  console.log(`PASS: 20 applications whole beside 10,030 connections from one address, ${kept} slow ones let in until their 10 s;` +
    ` the server at most ${peak} descriptors with ${sessions} sessions (${idle} with none); an idle keep-alive closed after ` +
    `${(keepAliveMs / 1000).toFixed(1)} s; out of descriptors: logged once, went on`);
})().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  for (const server of servers) console.log(server.log.split('\n').slice(-30).join('\n'));
  process.exitCode = 1;
}).finally(async () => {
  for (const server of servers) await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

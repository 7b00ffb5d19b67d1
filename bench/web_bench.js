'use strict';
// make bench's web figures: the bytes of one whole session over the WebSocket (start, an artist
// application, back to the menu, Escape and the exit picture), the memory with 50 sessions
// open at the menu: the server's own, and its 50 programs' together, and the CPU time the server
// spends while 50 applicants type into a form, one key every 100 ms for 10 s, with each key's
// echo time, beside a plain socket.io terminal server doing the same (socketio_terminal_server.js
// here). The applicants are the
// tests' own (tests/web/lib.js): xterm.js's headless build, answering the palette query as the
// page's terminal does, so the program draws in palette mode as in the browser.
//
//   node web_bench.js PROGRAM
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');
const lib = require('../tests/web/lib');
const { answers, fillIn, finish, openForm } = require('../tests/web/apps');

const ioClient = createRequire(path.join(lib.WEB, 'package.json'))('socket.io-client');

const { Applicant, startServer, temporaryDirectory, until, sleep, childrenOf, memoryKiB } = lib;
const program = path.resolve(process.argv[2]);

async function wholeSession(inbox) {
  const server = await startServer(['--inbox', inbox, '--program', program]);
  try {
    const applicant = new Applicant(server);
    const sent = [];
    const send = applicant.send.bind(applicant);
    applicant.send = (data) => {
      sent.push(Buffer.byteLength(data));
      send(data);
    };
    await applicant.connect();
    const all = answers(1, 'artist', 'pg');
    await fillIn(applicant, 'artist', all);
    applicant.type('\r');
    await finish(applicant, 'artist');
    // What went through the connection's socket, the upgrade's request and answer included.
    const { bytesRead, bytesWritten } = applicant.ws._socket;
    return {
      down: applicant.received.reduce((sum, message) => sum + message.length, 0),
      messages: applicant.received.length,
      up: sent.reduce((sum, length) => sum + length, 0),
      upMessages: sent.length,
      wireDown: bytesRead,
      wireUp: bytesWritten,
      compressed: applicant.ws.extensions === 'permessage-deflate',
    };
  } finally {
    await server.stop();
  }
}

async function fiftyOpen(inbox) {
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', '50']);
  try {
    const idle = memoryKiB(server.child.pid);
    const applicants = await Promise.all(Array.from({ length: 50 }, () => new Applicant(server).connect()));
    await Promise.all(applicants.map((a) => a.waitForHighlight(1, 60000)));
    await sleep(1000);
    const programs = childrenOf(server.child.pid);
    const sum = (field) => programs.reduce((total, pid) => total + memoryKiB(pid, field), 0);
    const figures = {
      idle,
      rss: memoryKiB(server.child.pid),
      pss: memoryKiB(server.child.pid, 'Pss'),
      programs: programs.length,
      programsRss: sum('VmRSS'),
      programsPss: sum('Pss'),
    };
    for (const a of applicants) a.close();
    await until(() => childrenOf(server.child.pid).length === 0, 20000, 'programs left');
    return figures;
  } finally {
    await server.stop();
  }
}

// The same applicant over socket.io: its events in place of the WebSocket's messages.
class SocketIoApplicant extends Applicant {
  connect() {
    return new Promise((resolve, reject) => {
      const socket = ioClient.io(`http://127.0.0.1:${this.server.port}`, { transports: ['websocket'], reconnection: false });
      this.socket = socket;
      socket.on('output', (data) => {
        const bytes = Buffer.from(data);
        this.bytesIn += bytes.length;
        this.received.push(bytes);
        this.term.write(bytes);
        if (this.onMessage) this.onMessage();
      });
      socket.on('connect', () => resolve(this));
      socket.on('connect_error', reject);
    });
  }

  send(data) {
    if (this.socket && this.socket.connected) this.socket.emit('input', data);
  }

  close() {
    if (this.socket) this.socket.disconnect();
  }
}

const TYPISTS = 50;
const KEY_EVERY_MS = 100;
const TYPING_MS = 10000;
const ROUNDS = 3;
const cpuSeconds = (pid) => {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
};

// TYPISTS applicants in the artist form, each typing a letter and rubbing it out in turn: the
// server's CPU seconds meanwhile, and each key's time from sent to the first bytes back.
async function typing(server, pid, Kind) {
  const applicants = await Promise.all(Array.from({ length: TYPISTS }, () => new Kind(server).connect()));
  await Promise.all(applicants.map((a) => openForm(a, 'artist')));
  for (const a of applicants) {
    if (a.ws) a.ws.on('message', () => a.onMessage && a.onMessage());
  }
  const echoes = [];
  const before = cpuSeconds(pid);
  const started = Date.now();
  await Promise.all(applicants.map(async (a, i) => {
    await sleep((i * KEY_EVERY_MS) / TYPISTS);
    for (let key = 0; Date.now() - started < TYPING_MS; key++) {
      const next = Date.now() + KEY_EVERY_MS;
      const sent = process.hrtime.bigint();
      const echoed = new Promise((resolve) => {
        a.onMessage = resolve;
        setTimeout(resolve, 2000);
      });
      a.type(key % 2 ? '\x7f' : 'q');
      await echoed;
      a.onMessage = null;
      echoes.push(Number(process.hrtime.bigint() - sent) / 1e6);
      await sleep(Math.max(0, next - Date.now()));
    }
  }));
  const cpu = cpuSeconds(pid) - before;
  for (const a of applicants) a.close();
  echoes.sort((x, y) => x - y);
  const at = (q) => echoes[Math.min(echoes.length - 1, Math.floor(q * echoes.length))];
  return { cpu, keys: echoes.length, p50: at(0.5), p99: at(0.99) };
}

async function typingHere(inbox) {
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', String(TYPISTS)]);
  try {
    return await typing(server, server.child.pid, Applicant);
  } finally {
    await server.stop();
  }
}

async function typingSocketIo(inbox) {
  const child = spawn(process.execPath, [path.join(__dirname, 'socketio_terminal_server.js'), program, inbox], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const port = await new Promise((resolve, reject) => {
      child.stdout.once('data', (d) => resolve(Number(String(d).trim())));
      child.once('exit', () => reject(new Error('the socket.io server ended')));
    });
    const figures = await typing({ port, origin: `http://127.0.0.1:${port}` }, child.pid, SocketIoApplicant);
    await until(() => childrenOf(child.pid).length === 0, 20000, 'programs left');
    return figures;
  } finally {
    child.kill('SIGTERM');
  }
}

(async () => {
  const inbox = temporaryDirectory('web-bench');
  try {
    const s = await wholeSession(inbox);
    const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
    console.log('web: one whole session over the WebSocket (start, an artist application, the menu, Escape, the exit picture)');
    console.log(`  the program's output  ${kb(s.down)} in ${s.messages} messages; the keys ${s.up} bytes in ${s.upMessages}`);
    console.log(`  over the socket       ${kb(s.wireDown)} to the browser, ${kb(s.wireUp)} from it, ${kb(s.wireDown + s.wireUp)} in all` +
      ` (${s.compressed ? 'compressed' : 'not compressed'}; goal: at most 15 KB)`);
    const m = await fiftyOpen(inbox);
    const mib = (kib) => (kib / 1024).toFixed(1);
    console.log(`web: memory with ${m.programs} sessions open at the menu`);
    console.log(`  the server's own ${mib(m.rss)} MiB resident (${mib(m.pss)} MiB proportional; ${mib(m.idle)} MiB with none; goal: at most 100 MiB)`);
    console.log(`  the ${m.programs} programs  ${mib(m.programsRss)} MiB resident together (${mib(m.programsPss)} MiB proportional, ${mib(m.programsPss / m.programs)} MiB each)`);
    // Rounds of the two in turn, the medians printed: the machine's other work comes and goes.
    const rounds = { here: [], yardstick: [] };
    for (let round = 0; round < ROUNDS; round++) {
      rounds.here.push(await typingHere(inbox));
      rounds.yardstick.push(await typingSocketIo(inbox));
    }
    const median = (list, field) => list.map((r) => r[field]).sort((x, y) => x - y)[Math.floor(list.length / 2)];
    const ms = (x) => `${x.toFixed(1)} ms`;
    const line = (list) => `${median(list, 'cpu').toFixed(2)} CPU seconds; the echo ${ms(median(list, 'p50'))} median, ` +
      `${ms(median(list, 'p99'))} at the 99th percentile (${median(list, 'keys')} keys)`;
    const ratios = rounds.here.map((r, i) => r.cpu / rounds.yardstick[i].cpu);
    console.log(`web: ${TYPISTS} applicants typing one key every ${KEY_EVERY_MS} ms for ${TYPING_MS / 1000} s into the form (medians of ${ROUNDS} rounds)`);
    console.log(`  this server        ${line(rounds.here)}`);
    console.log(`  a socket.io server ${line(rounds.yardstick)}`);
    console.log(`  this server's CPU  ${median(ratios.map((cpu) => ({ cpu })), 'cpu').toFixed(2)}x the socket.io server's, round by round ` +
      `${ratios.map((x) => x.toFixed(2)).join(', ')} (goal: at most 1x)`);
  } finally {
    fs.rmSync(inbox, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

'use strict';
// make bench's web figures: the bytes of one whole session over the WebSocket (start, an artist
// application, back to the menu, Escape and the exit picture), and the memory with 50 sessions
// open at the menu: the server's own, and its 50 programs' together. The applicants are the
// tests' own (tests/web/lib.js): xterm.js's headless build, answering the palette query as the
// page's terminal does, so the program draws in palette mode as in the browser.
//
//   node web_bench.js PROGRAM
const fs = require('node:fs');
const path = require('node:path');
const lib = require('../tests/web/lib');
const { answers, fillIn, finish } = require('../tests/web/apps');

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

(async () => {
  const inbox = temporaryDirectory('web-bench');
  try {
    const s = await wholeSession(inbox);
    const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
    console.log('web: one whole session over the WebSocket (start, an artist application, the menu, Escape, the exit picture)');
    console.log(`  the program's output  ${kb(s.down)} in ${s.messages} messages; the keys ${s.up} bytes in ${s.upMessages}`);
    console.log(`  over the socket       ${kb(s.wireDown)} to the browser, ${kb(s.wireUp)} from it, ${kb(s.wireDown + s.wireUp)} in all` +
      ` (${s.compressed ? 'compressed' : 'not compressed'}; goal: at most 40 KB)`);
    const m = await fiftyOpen(inbox);
    const mib = (kib) => (kib / 1024).toFixed(1);
    console.log(`web: memory with ${m.programs} sessions open at the menu`);
    console.log(`  the server's own ${mib(m.rss)} MiB resident (${mib(m.pss)} MiB proportional; ${mib(m.idle)} MiB with none; goal: at most 100 MiB)`);
    console.log(`  the ${m.programs} programs  ${mib(m.programsRss)} MiB resident together (${mib(m.programsPss)} MiB proportional, ${mib(m.programsPss / m.programs)} MiB each)`);
  } finally {
    fs.rmSync(inbox, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

'use strict';
// The web server, quickly, without a browser: its command line; what it serves over HTTP (the
// page's assets and nothing else, every response with its security headers); the WebSocket
// refused to a missing or foreign Origin and over the limits, with no program started; one
// session's program started as the SSH deployment starts it, the exit picture and the end after
// Escape; a message over 64 KiB ending a session mid-form as a hang-up does, the answers kept;
// the idle timeout passed on; the last bytes of a program that ends while its browser is behind,
// and of programs that end as they write;
// keys sent faster than the program reads them; a log that cannot be written; a node-pty without
// what the server relies on.
//
//   node server_test.js PROGRAM
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const crypto = require('node:crypto');
const { Applicant, SERVER, WEB, WebSocket, KEYS, until, sleep, temporaryDirectory, startServer, childrenOf, memoryKiB } = require('./lib');

const program = path.resolve(process.argv[2]);
const work = temporaryDirectory('web-server');
const inbox = path.join(work, 'inbox');
fs.mkdirSync(inbox);
fs.writeFileSync(path.join(work, 'plain-file'), '');
const servers = [];

async function commandLine() {
  // A port another listener holds: the server says so and ends, rather than staying up unlistening.
  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
  const held = `127.0.0.1:${holder.address().port}`;
  const cases = [
    [2, "unknown option '--bogus'", ['--bogus']],
    [2, "stray argument 'stray'", ['--inbox', inbox, 'stray']],
    [2, '--inbox DIR is needed', []],
    [2, '--listen needs HOST:PORT', ['--inbox', inbox, '--listen', '8080']],
    [2, "--listen's port needs a whole number from 0 to 65535, not '70000'", ['--inbox', inbox, '--listen', '127.0.0.1:70000']],
    [2, '--idle-timeout needs a whole number', ['--inbox', inbox, '--idle-timeout', '0']],
    [2, '--max-sessions needs a whole number', ['--inbox', inbox, '--max-sessions=lots']],
    [2, '--max-per-address needs a value', ['--inbox', inbox, '--max-per-address']],
    [2, '--max-connections needs a whole number from 1', ['--inbox', inbox, '--max-connections', '0']],
    [2, '--max-connections-per-address needs a whole number', ['--inbox', inbox, '--max-connections-per-address=-3']],
    [2, '--origin needs a scheme and host', ['--inbox', inbox, '--origin', 'ftp://example.org/x']],
    [2, '--trust-proxy takes no value', ['--inbox', inbox, '--trust-proxy=yes']],
    [2, "--resume-window needs a whole number from 0 to 86400, not '-1'", ['--inbox', inbox, '--resume-window', '-1']],
    [2, "--route needs 1 to 32 letters, digits or dashes, not 'a.b'", ['--inbox', inbox, '--route', 'a.b']],
    [2, '--title needs a line of 1 to 100 characters', ['--inbox', inbox, '--title', 'two\nlines']],
    [1, `cannot save into the inbox ${work}/missing: No such file or directory`, ['--inbox', `${work}/missing`]],
    [1, `cannot save into the inbox ${work}/plain-file: Not a directory`, ['--inbox', `${work}/plain-file`]],
    [1, `cannot run the program ${work}/plain-file`, ['--inbox', inbox, '--program', `${work}/plain-file`]],
    [1, 'no quindle-apply beside this server nor on PATH', ['--inbox', inbox], { PATH: '/nonexistent' }],
    [1, `cannot listen on ${held}: EADDRINUSE`, ['--inbox', inbox, '--program', program, '--listen', held]],
  ];
  for (const [status, message, args, env] of cases) {
    const run = spawnSync(process.execPath, [SERVER, '--listen', '127.0.0.1:0', ...args], { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 10000 });
    const what = `quindle-apply-web ${args.join(' ')}`;
    assert.equal(run.status, status, `${what}: status ${run.status}: ${run.stderr}`);
    assert.equal(run.stdout, '', `${what} wrote on stdout`);
    assert.equal(run.stderr.split('\n').length, 2, `${what}: not one line: ${run.stderr}`);
    assert.ok(run.stderr.startsWith('quindle-apply-web: ') && run.stderr.includes(message), `${what}: ${run.stderr}`);
  }
  const help = spawnSync(SERVER, ['--help'], { encoding: 'utf8' });
  assert.ok(help.status === 0 && help.stdout.includes('--max-per-address N') && help.stderr === '', '--help');
  const version = spawnSync(SERVER, ['--version'], { encoding: 'utf8' });
  assert.match(version.stdout, /^quindle-apply-web \d+\.\d+\.\d+\n$/, '--version');
  holder.close();
}

function request(server, method, target, headers = {}) {
  return new Promise((resolve, reject) => {
    // The target goes out exactly as written, dots and all.
    const socket = net.connect(server.port, '127.0.0.1');
    const req = http.request({ createConnection: () => socket, method, path: target, headers: { host: `127.0.0.1:${server.port}`, ...headers } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

function securityHeaders(res, what) {
  assert.match(res.headers['content-security-policy'] || '', /^default-src 'self'; .*frame-ancestors 'none'$/, `${what}: CSP`);
  assert.doesNotMatch(res.headers['content-security-policy'], /script-src|unsafe-eval/, `${what}: scripts loosened`);
  assert.equal(res.headers['x-content-type-options'], 'nosniff', `${what}: nosniff`);
  assert.equal(res.headers['referrer-policy'], 'no-referrer', `${what}: Referrer-Policy`);
}

async function httpSide(server) {
  const pages = [['/', 'text/html', '<script type="module" src="page.js">'], ['/page.js', 'text/javascript', "from './xterm.mjs'"],
    ['/page.css', 'text/css', '#terminal'], ['/xterm.mjs', 'text/javascript', 'Terminal'], ['/xterm.css', 'text/css', '.xterm'], ['/favicon.svg', 'image/svg+xml', '<svg']];
  for (const [target, type, text] of pages) {
    const res = await request(server, 'GET', target);
    assert.equal(res.status, 200, target);
    assert.ok(res.headers['content-type'].startsWith(type), `${target}: ${res.headers['content-type']}`);
    assert.ok(res.body.toString().includes(text), `${target} does not hold ${text}`);
    securityHeaders(res, target);
    const head = await request(server, 'HEAD', target);
    assert.ok(head.status === 200 && head.body.length === 0, `HEAD ${target}`);
  }
  const html = (await request(server, 'GET', '/')).body.toString();
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)|\son[a-z]+=|https?:\/\//, 'the page has an inline script or another host');
  const gzip = await request(server, 'GET', '/xterm.mjs', { 'accept-encoding': 'gzip' });
  assert.ok(gzip.headers['content-encoding'] === 'gzip' && gzip.body.length < 150000, 'xterm.mjs compressed');
  const elsewhere = ['/nope', '/../package.json', '/./page.js', '/page/page.js', '/server/options.js', '/package.json',
    '/node_modules/ws/package.json', '/%2e%2e/package.json', '/%2e%2e%2fpackage.json', '/..%2fpackage.json', '/%2fetc%2fpasswd', '/xterm.mjs.map', '//etc/passwd', '/index.html', '/page.js/'];
  for (const target of elsewhere) {
    const res = await request(server, 'GET', target);
    assert.equal(res.status, 404, `${target}: ${res.status}`);
    securityHeaders(res, target);
  }
  const post = await request(server, 'POST', '/');
  assert.equal(post.status, 405, 'POST /');
  securityHeaders(post, 'POST /');
  const plain = await request(server, 'GET', '/tty');
  assert.equal(plain.status, 426, 'GET /tty without an upgrade');
  // Another protocol asked for (curl --http2 on http://, a health check): the page, as without it.
  for (const target of ['/', '/tty']) {
    const h2c = await request(server, 'GET', target, { connection: 'Upgrade, HTTP2-Settings', upgrade: 'h2c', 'http2-settings': 'AAMAAABkAARAAAAAAAIAAAAA' });
    assert.equal(h2c.status, target === '/' ? 200 : 426, `an h2c upgrade of ${target}: ${h2c.status}`);
    if (target === '/') assert.ok(h2c.body.toString().includes('<script type="module" src="page.js">'), 'an h2c upgrade: not the page');
    securityHeaders(h2c, `an h2c upgrade of ${target}`);
  }
  // An upgrade that is no WebSocket handshake, and bytes that are no HTTP: 400, headers and all.
  for (const [what, bytes] of [
    ['a handshake without its key', `GET /tty HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nOrigin: ${server.origin}\r\n` +
      'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n'],
    ['no HTTP', 'HELLO\x00\r\n\r\n'],
  ]) {
    const answer = await new Promise((resolve) => {
      let text = '';
      net.connect(server.port, '127.0.0.1', function send() {
        this.write(bytes);
      }).on('data', (d) => (text += d)).on('close', () => resolve(text)).on('error', () => resolve(text));
    });
    assert.match(answer, /^HTTP\/1\.1 400 /, `${what}: ${answer}`);
    const headers = Object.fromEntries(answer.split('\r\n\r\n')[0].split('\r\n').slice(1)
      .map((line) => [line.slice(0, line.indexOf(':')).toLowerCase(), line.slice(line.indexOf(':') + 2)]));
    securityHeaders({ headers }, what);
  }
}

// A WebSocket that must be refused with STATUS before any program starts.
async function refused(server, options, status, what) {
  const before = childrenOf(server.child.pid).length;
  const error = await new Applicant(server, options).connect().then(() => null, (e) => e);
  assert.ok(error && error.status === status, `${what}: ${error ? error.message : 'accepted'}`);
  securityHeaders({ headers: error.headers }, what);
  assert.equal(childrenOf(server.child.pid).length, before, `${what}: a program was started`);
}

async function busy(applicant, what) {
  const closed = await applicant.waitClosed(5000);
  assert.deepEqual(closed, { code: 1013, reason: 'too many applicants right now, please try again in a minute' }, what);
}

async function limits(server) {
  await refused(server, { origin: '' }, 403, 'no Origin');
  await refused(server, { origin: 'http://evil.example' }, 403, 'a foreign Origin');
  await refused(server, { origin: `http://127.0.0.1:${server.port + 1}` }, 403, 'another port');
  await refused(server, { origin: `https://127.0.0.1:${server.port}.evil.example` }, 403, 'a longer host');
  // A foreign name pointed at 127.0.0.1 by its DNS: the browser sends that name as Host and Origin.
  const rebound = `rebound.example:${server.port}`;
  await refused(server, { origin: `http://${rebound}`, headers: { host: rebound } }, 403, 'a foreign name on loopback');
  await refused(server, { url: `ws://127.0.0.1:${server.port}/elsewhere` }, 404, 'a WebSocket elsewhere');
  // Each refusal in the log with its address and reason.
  for (const line of [/127\.0\.0\.1: refused GET \/tty: 403, not from this page\n/, /127\.0\.0\.1: refused GET \/elsewhere: 404, not found\n/]) {
    await until(() => line.test(server.log), 5000, `not in the log: ${line}`);
  }
  const open = [await new Applicant(server).connect(), await new Applicant(server).connect()];
  await until(() => childrenOf(server.child.pid).length === 2, 5000, 'two programs did not start');
  const third = await new Applicant(server).connect();
  await busy(third, 'the third from one address');
  await until(() => /127\.0\.0\.1: refused, busy: 2 sessions open from this address, its most\n/.test(server.log), 5000, 'the busy refusal not in the log');
  assert.equal(childrenOf(server.child.pid).length, 2, 'a program started over the limit');
  for (const applicant of open) applicant.close();
  await until(() => /session ended, status 129; 0 open/.test(server.log), 10000, 'the programs did not end by the hang-up');
  assert.equal(childrenOf(server.child.pid).length, 0, 'a program is left');
  // localhost is a loopback name as good as 127.0.0.1.
  const local = `localhost:${server.port}`;
  const named = await new Applicant(server, { origin: `http://${local}`, headers: { host: local } }).connect();
  await until(() => childrenOf(server.child.pid).length === 1, 5000, 'localhost as its name was refused');
  named.close();
  await until(() => childrenOf(server.child.pid).length === 0, 10000, 'the program for localhost did not end');
}

// Behind a proxy: the last X-Forwarded-For entry is the address, and the public origin is
// the one given.
async function proxied() {
  const server = await startServer(['--inbox', inbox, '--program', program, '--trust-proxy', '--max-per-address', '1',
    '--max-sessions', '3', '--origin', 'https://apply.example.org']);
  servers.push(server);
  const origin = 'https://apply.example.org';
  await refused(server, {}, 403, 'the Host as origin when a public origin is given');
  const first = await new Applicant(server, { origin, headers: { 'x-forwarded-for': '192.0.2.1' } }).connect();
  const forged = await new Applicant(server, { origin, headers: { 'x-forwarded-for': '198.51.100.7, 192.0.2.1' } }).connect();
  await busy(forged, 'the same last entry behind a forged one');
  const other = await new Applicant(server, { origin, headers: { 'x-forwarded-for': '192.0.2.1, 192.0.2.2' } }).connect();
  const third = await new Applicant(server, { origin, headers: { 'x-forwarded-for': '192.0.2.3' } }).connect();
  const fourth = await new Applicant(server, { origin, headers: { 'x-forwarded-for': '192.0.2.4' } }).connect();
  await busy(fourth, 'over --max-sessions');
  await other.waitFor('apply as an artist');
  for (const applicant of [first, other, third]) assert.equal(applicant.closed, null, 'a session within the limits closed');
  assert.equal((await server.stop()).code, 0, 'the server stopped with status 0');
}

async function session(server) {
  const applicant = await new Applicant(server).connect();
  await applicant.waitForHighlight(1);
  const [pid] = childrenOf(server.child.pid);
  const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(0, -1);
  assert.deepEqual(argv, [program, '--inbox', inbox, '--idle-timeout', '900'], 'the program\'s argv');
  const env = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).sort();
  assert.deepEqual(env, ['COLORTERM=truecolor', 'LANG=C.UTF-8', 'PWD=/', 'TERM=xterm-256color'], 'the program\'s environment');
  const terminal = fs.openSync(`/proc/${pid}/fd/0`, 'r');
  const size = spawnSync('stty', ['size'], { stdio: [terminal, 'pipe', 'pipe'], encoding: 'utf8' });
  fs.closeSync(terminal);
  assert.equal(size.stdout.trim(), '25 80', 'the terminal\'s size');
  applicant.type(KEYS.escape);
  assert.deepEqual(await applicant.waitClosed(), { code: 1000, reason: 'the session has ended' });
  const screen = await applicant.screen();
  assert.ok(screen.includes('upload your app to:') && screen.includes('quindle-apply 1995 by tessel/quindle'), `the exit picture:\n${screen}`);
  assert.match(server.log, /session ended, status 0/);

  // A message over 64 KiB, in the middle of a form: the session ends as a hang-up, the
  // answers kept.
  const second = await new Applicant(server).connect();
  await second.waitForHighlight(1);
  second.type(KEYS.enter);
  await second.waitFor('handle -');
  second.type(`too long${KEYS.enter}`);
  await second.waitFor('real name -');
  second.type('x'.repeat(64 * 1024 + 1));
  assert.equal((await second.waitClosed()).code, 1009, 'a message over 64 KiB');
  await until(() => fs.existsSync(path.join(inbox, '_art-partial.app')), 10000, () => `no partial file: ${fs.readdirSync(inbox)}`);
  assert.ok(fs.readFileSync(path.join(inbox, '_art-partial.app'), 'latin1').includes('handle ........... too long\r\n'));
  await until(() => /session ended, status 129/.test(server.log), 10000, 'the program did not end by the hang-up');
  fs.rmSync(path.join(inbox, '_art-partial.app'));
}

// A socket of the test's own for a Session, that keeps what is sent.
function keptSocket(bufferedAmount) {
  const { EventEmitter } = require('node:events');
  return Object.assign(new EventEmitter(), {
    readyState: WebSocket.OPEN,
    OPEN: WebSocket.OPEN,
    bufferedAmount,
    sent: [],
    ping() {},
    send(chunk, options, done) {
      this.sent.push(chunk);
      setImmediate(done);
    },
    close(code, reason) {
      this.closed = { code, reason };
      this.readyState = WebSocket.CLOSED;
    },
  });
}

// A program that ends at once after its last bytes, while the browser is far behind (so the
// terminal is not being read): the last bytes still go to the browser, before the end. The
// session is given a socket that always has more than the high-water mark waiting.
async function lastBytesWhilePaused() {
  const { Session, HIGH_WATER } = require(path.join(WEB, 'server', 'session.js'));
  const ws = keptSocket(2 * HIGH_WATER);
  const file = path.join(work, 'ends-at-once');
  fs.writeFileSync(file, "#!/bin/sh\nprintf 'the first line\\n'\nsleep 0.5\nprintf 'the last line\\n'\n", { mode: 0o755 });
  const status = await new Promise((resolve) => new Session(ws, { program: file, inbox, idleTimeout: 900 }, resolve));
  assert.equal(status, 0);
  assert.deepEqual(ws.closed, { code: 1000, reason: 'the session has ended' });
  assert.equal(Buffer.concat(ws.sent).toString(), 'the first line\r\nthe last line\r\n', 'the last bytes were lost');
}

// Programs that write 16 KB at once and end, as the exit picture is written: the terminal's
// reader often sees an end of file while the last of it is still on its way, and every byte is
// still sent (without the read after that end most of them lost the last 4 or 8 KB).
async function lastOutputWhole() {
  const { Session } = require(path.join(WEB, 'server', 'session.js'));
  const text = path.join(work, 'last-output');
  fs.writeFileSync(text, `${'x'.repeat(15999)}.`);
  const file = path.join(work, 'writes-and-ends');
  fs.writeFileSync(file, `#!/bin/sh\nexec head -c 16000 ${text}\n`, { mode: 0o755 });
  const lengths = await Promise.all(Array.from({ length: 20 }, async () => {
    const ws = keptSocket(0);
    await new Promise((resolve) => new Session(ws, { program: file, inbox, idleTimeout: 900 }, resolve));
    return Buffer.concat(ws.sent).length;
  }));
  assert.deepEqual(lengths.filter((length) => length !== 16000), [], 'sessions that lost the end of their last output');
}

// The log on a pipe whose reader has gone (the server run as `quindle-apply-web ... | head -1`):
// its writes fail, and the sessions go on.
async function logGone() {
  const server = await startServer(['--inbox', inbox, '--program', program]);
  servers.push(server);
  server.child.stderr.destroy();
  for (let i = 0; i < 2; i++) {
    const applicant = await new Applicant(server).connect();
    await applicant.waitForHighlight(1);
    applicant.type(KEYS.escape);
    assert.deepEqual(await applicant.waitClosed(), { code: 1000, reason: 'the session has ended' }, 'a session with the log gone');
  }
  assert.equal(server.exited, null, 'the server ended when its log could not be written');
  assert.equal((await server.stop()).code, 0);
}

// A node-pty without what the server relies on (here its write queue taken away): the server
// says so and ends with 1 before listening.
function ptyWithout() {
  const preload = path.join(work, 'pty-without-queue.js');
  fs.writeFileSync(preload, `const pty = require(${JSON.stringify(path.join(WEB, 'node_modules', 'node-pty'))});
const spawn = pty.spawn;
pty.spawn = (...args) => { const term = spawn(...args); delete term._writeStream._writeQueue; return term; };
`);
  const run = spawnSync(process.execPath, ['--require', preload, SERVER, '--listen', '127.0.0.1:0', '--inbox', inbox, '--program', program],
    { encoding: 'utf8', timeout: 10000 });
  assert.equal(run.status, 1, `without the write queue: status ${run.status}: ${run.stderr}`);
  assert.match(run.stderr, /^quindle-apply-web: the installed node-pty \d+\.\d+\.\d+ will not do: it lacks the write queue \(_writeStream\._writeQueue\)\n$/);
}

// A client that sends keys far faster than its program reads them (one that has its terminal in
// raw mode and reads nothing): the server stops reading the client instead of keeping the keys.
async function typesAhead() {
  const file = path.join(work, 'reads-nothing');
  fs.writeFileSync(file, '#!/bin/sh\nstty raw -echo\nexec sleep 600\n', { mode: 0o755 });
  const server = await startServer(['--inbox', inbox, '--program', file]);
  servers.push(server);
  const typist = await new Applicant(server).connect();
  await until(() => childrenOf(server.child.pid).length === 1, 5000, 'the program did not start');
  const base = memoryKiB(server.child.pid);
  // Keys that do not compress, so that what waits is what was typed: 24 MB.
  for (let i = 0; i < 400; i++) typist.ws.send(crypto.randomBytes(45000).toString('base64'));
  // The server stops reading: what it has not read fills its socket's receive queue, and the rest
  // stays with the client.
  const local = `0100007F:${typist.ws._socket.localPort.toString(16).toUpperCase().padStart(4, '0')}`;
  const unread = () => {
    const line = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').find((l) => {
      const fields = l.trim().split(/\s+/);
      return fields[2] === local && Number.parseInt(fields[1].split(':')[1], 16) === server.port;
    });
    return line ? Number.parseInt(line.trim().split(/\s+/)[4].split(':')[1], 16) : 0;
  };
  let moved = -1;
  await until(async () => {
    const was = moved;
    moved = typist.ws._socket.bytesWritten;
    if (moved !== was || unread() < 64 * 1024) return false;
    await sleep(100);
    return typist.ws._socket.bytesWritten === moved;
  }, 20000, () => `the keys still went to the server, ${unread()} bytes unread in its socket`);
  assert.ok(typist.ws.bufferedAmount > 8 * 1024 * 1024, `the server took ${24000 - typist.ws.bufferedAmount / 1000} KB of keys`);
  const grown = memoryKiB(server.child.pid) - base;
  assert.ok(grown < 16 * 1024, `the server grew by ${grown} KiB with the keys sent`);
  typist.ws.terminate();
  assert.equal((await server.stop()).code, 0);
}

// The idle timeout is the program's own, passed on: it ends the session, and the page is told.
async function idle() {
  const server = await startServer(['--inbox', inbox, '--program', program, '--idle-timeout', '1']);
  servers.push(server);
  const applicant = await new Applicant(server).connect();
  await applicant.waitFor('apply as an artist');
  assert.deepEqual(await applicant.waitClosed(10000), { code: 1000, reason: 'the session has ended' }, 'the idle timeout');
  assert.match(server.log, /session ended, status 124/);
  assert.equal((await server.stop()).code, 0);
}

(async () => {
  await commandLine();
  const server = await startServer(['--inbox', inbox, '--program', program, '--max-per-address', '2']);
  servers.push(server);
  // The parts on servers of their own at the same time as those on this one.
  await Promise.all([
    (async () => {
      await httpSide(server);
      await limits(server);
      await session(server);
    })(),
    proxied(),
    idle(),
    lastBytesWhilePaused(),
    lastOutputWhole(),
    logGone(),
    typesAhead(),
  ]);
  ptyWithout();
  assert.equal((await server.stop()).code, 0, 'the server stopped with status 0');
  assert.deepEqual(fs.readdirSync(inbox), [], 'the inbox');
  console.log('PASS');
})().catch(async (error) => {
  console.log(`FAIL: ${error.stack || error}`);
  for (const server of servers) console.log(server.log);
  process.exitCode = 1;
}).finally(async () => {
  for (const server of servers) await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
  await sleep(0);
});

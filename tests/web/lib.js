'use strict';
// Shared by the web server's tests and bench: the real server started on a free port of
// 127.0.0.1, and applicants over WebSockets, each with a terminal of its own (xterm.js's
// headless build, the page's terminal without a page) that answers the program's queries as the
// page's does.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createRequire } = require('node:module');

const WEB = path.resolve(__dirname, '..', '..', 'web');
const webRequire = createRequire(path.join(WEB, 'package.json'));
const WebSocket = webRequire('ws');
const { Terminal } = webRequire('@xterm/headless');
const SERVER = path.join(WEB, 'quindle-apply-web');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Until check() is true, every 20 ms, at most ms; otherwise throws what(): a description.
async function until(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(typeof what === 'function' ? await what() : what);
    await sleep(20);
  }
}

function temporaryDirectory(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quindle-${name}-`));
}

// The server, with its log kept; args are its own besides --listen. Resolves once it listens.
function startServer(args, { env = process.env } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--listen', '127.0.0.1:0', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const server = { child, log: '', exited: null };
    child.stdout.on('data', (d) => (server.log += d));
    child.stderr.on('data', (d) => {
      server.log += d;
      const match = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(server.log);
      if (match && !server.port) {
        server.port = Number(match[1]);
        server.origin = `http://127.0.0.1:${server.port}`;
        resolve(server);
      }
    });
    server.done = new Promise((done) => child.on('exit', (code, signal) => {
      server.exited = { code, signal };
      done(server.exited);
      if (!server.port) reject(new Error(`the server ended before listening: ${server.log}`));
    }));
    server.stop = async () => {
      if (!server.exited) child.kill('SIGTERM');
      return server.done;
    };
  });
}

// The colours a fresh xterm.js answers for the first 16 entries, as its default theme has them.
const XTERM_COLOURS = ['000000', 'cd3131', '0dbc79', 'e5e510', '2472c8', 'bc3fbc', '11a8cd', 'e5e5e5',
  '666666', 'f14c4c', '23d18b', 'f5f543', '3b8eea', 'd670d6', '29b8db', 'e5e5e5'];

// One applicant: connect() opens the socket (the server's own, or url through a proxy, with ws's
// options and the subprotocols offered); the screen is its terminal's. Text messages are kept
// apart, in texts.
class Applicant {
  constructor(server, { origin = server.origin, headers = {}, url, options = {}, protocols = [] } = {}) {
    this.server = server;
    this.origin = origin;
    this.headers = headers;
    this.url = url || `ws://127.0.0.1:${server.port}/tty`;
    this.options = options;
    this.protocols = protocols;
    this.texts = [];
    this.term = new Terminal({ cols: 80, rows: 25, allowProposedApi: true, scrollback: 0 });
    this.palette = [...XTERM_COLOURS];
    this.bytesIn = 0;
    this.bytesOut = 0;
    this.received = [];
    this.closed = null;
    // The headless build answers no palette query; xterm.js in the page answers each entry asked
    // for, as rgb:RRRR/GGGG/BBBB, and takes each entry set.
    this.term.parser.registerOscHandler(4, (data) => {
      const parts = data.split(';');
      const replies = [];
      for (let i = 0; i + 1 < parts.length; i += 2) {
        const index = Number(parts[i]);
        if (parts[i + 1] === '?') {
          const hex = this.palette[index] || '000000';
          const [r, g, b] = [0, 2, 4].map((at) => hex.slice(at, at + 2).repeat(2));
          replies.push(`\x1b]4;${index};rgb:${r}/${g}/${b}\x1b\\`);
        } else {
          const match = /^#([0-9a-f]{6})$|^rgb:([0-9a-f]{2})[0-9a-f]*\/([0-9a-f]{2})[0-9a-f]*\/([0-9a-f]{2})/i.exec(parts[i + 1]);
          if (match && index < 16) this.palette[index] = (match[1] || match.slice(2).join('')).toLowerCase();
        }
      }
      if (replies.length) this.send(replies.join(''));
      return false;
    });
    this.term.parser.registerOscHandler(104, () => {
      this.palette = [...XTERM_COLOURS];
      return false;
    });
    this.term.onData((data) => this.send(data));
  }

  connect() {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(this.url, this.protocols, { origin: this.origin, headers: this.headers, ...this.options });
      this.ws = ws;
      this.closed = null;
      ws.on('message', (data, binary) => {
        this.bytesIn += data.length;
        if (!binary) return this.texts.push(data.toString());
        this.received.push(data);
        this.term.write(data);
      });
      ws.on('close', (code, reason) => {
        this.closed = { code, reason: reason.toString() };
      });
      ws.on('open', () => resolve(this));
      ws.on('unexpected-response', (req, res) => reject(Object.assign(new Error(`HTTP ${res.statusCode}`), { status: res.statusCode, headers: res.headers })));
      ws.on('error', reject);
    });
  }

  send(data) {
    if (this.ws && this.ws.readyState === WebSocket.OPEN) {
      this.bytesOut += Buffer.byteLength(data);
      this.ws.send(data);
    }
  }

  // The terminal's rows as text, once everything received is drawn.
  async screen() {
    await new Promise((resolve) => this.term.write('', resolve));
    const rows = [];
    for (let y = 0; y < 25; y++) rows.push(this.term.buffer.active.getLine(y).translateToString(true));
    return rows.join('\n');
  }

  async waitFor(text, ms = 20000) {
    let last = '';
    await until(async () => (last = await this.screen()).includes(text), ms,
      () => `the screen never showed "${text}":\n${last}`);
  }

  // Menu item ITEM (1 to 3) is on the highlight: its row's "apply" on a background of its own.
  async highlighted(item) {
    await this.screen();
    const line = this.term.buffer.active.getLine(15 + item);
    const at = line.translateToString(false).indexOf('apply');
    if (at < 0) return false;
    const cell = line.getCell(at);
    const colour = cell.isBgPalette() ? this.palette[cell.getBgColor()] : cell.isBgRGB() ? cell.getBgColor().toString(16).padStart(6, '0') : null;
    return colour === 'aa0000';
  }

  async waitForHighlight(item, ms = 20000) {
    await until(() => this.highlighted(item), ms, async () => `menu item ${item} never highlighted:\n${await this.screen()}`);
  }

  async waitClosed(ms = 20000) {
    await until(() => this.closed !== null, ms, 'the socket was not closed');
    return this.closed;
  }

  type(text) {
    this.send(text);
  }

  close(...args) {
    if (this.ws) this.ws.close(...args);
  }

  // The connection lost without a closing handshake, as a network gone would lose it.
  drop() {
    this.ws._socket.destroy();
  }

  // Every cell as its character and its colours, each as the RGB the terminal shows (a blank's
  // text colour shows nowhere).
  async cells() {
    await this.screen();
    const colour = (cell, fg) => {
      const palette = fg ? cell.isFgPalette() : cell.isBgPalette();
      const rgb = fg ? cell.isFgRGB() : cell.isBgRGB();
      const value = fg ? cell.getFgColor() : cell.getBgColor();
      if (palette) return value < 16 ? this.palette[value] : `256:${value}`;
      if (rgb) return value.toString(16).padStart(6, '0');
      return 'default';
    };
    const rows = [];
    for (let y = 0; y < 25; y++) {
      const line = this.term.buffer.active.getLine(y);
      const row = [];
      for (let x = 0; x < 80; x++) {
        const cell = line.getCell(x);
        const blank = (cell.getChars() || ' ') === ' ';
        row.push(`${cell.getChars() || ' '}/${blank ? '-' : colour(cell, true)}/${colour(cell, false)}`);
      }
      rows.push(row.join(' '));
    }
    return rows;
  }
}

const KEYS = { enter: '\r', escape: '\x1b', up: '\x1b[A', down: '\x1b[B', tab: '\t', space: ' ' };

// The process ids of the programs running under the server (its children).
function childrenOf(pid) {
  const children = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid && fields[0] !== 'Z') children.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return children;
}

// Resident memory of a process in KiB (VmRSS), or its proportional share (Pss) when asked.
function memoryKiB(pid, field = 'VmRSS') {
  const file = field === 'Pss' ? `/proc/${pid}/smaps_rollup` : `/proc/${pid}/status`;
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(fs.readFileSync(file, 'utf8'));
  return match ? Number(match[1]) : 0;
}

// The bytes the kernel holds on the loopback TCP connection between two ports, both ways: those
// sent and not yet taken by the other end, and those taken and not yet read (/proc/net/tcp).
function bytesBetween(port, otherPort) {
  const [a, b] = [port, otherPort].map((p) => p.toString(16).toUpperCase().padStart(4, '0'));
  let bytes = 0;
  for (const line of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields.length < 5) continue;
    const [local, remote] = [fields[1], fields[2]].map((address) => address.split(':')[1]);
    if ((local === a && remote === b) || (local === b && remote === a)) {
      for (const queue of fields[4].split(':')) bytes += Number.parseInt(queue, 16);
    }
  }
  return bytes;
}

module.exports = { WEB, SERVER, WebSocket, Applicant, KEYS, sleep, until, temporaryDirectory, startServer, childrenOf, memoryKiB, bytesBetween };

'use strict';
// One applicant: the program in a pseudo-terminal of its own, its output to the browser as binary
// messages of raw bytes, the browser's messages to it as typed bytes. Every way the session ends
// gives the program a hang-up, and the page is told the end only once all the program wrote is
// sent. A session that may be resumed has its socket changed: detached when it drops, its
// program's output read and dropped meanwhile, and reattached to the socket that comes back.
const pty = require('node-pty');
const WebSocket = require('ws');
const { reader: ptyReader, readLeftOver, pendingInput } = require('./pty_internals');
const { OutputWindow } = require('./output_window');
const { TerminalModes } = require('./terminal_modes');
const { DROPPED, COMING_BACK } = require('./resume');

// While more than this of the program's output is not yet taken by the browser the terminal is
// not read, so the program waits on its writes and a browser that stops reading holds the server
// to about this much.
const HIGH_WATER = 1024 * 1024;
const LOW_WATER = 256 * 1024;
// While more than this of the browser's keys waits for the program to read it, the browser's
// socket is not read either, so keys sent faster than the program takes them cannot make the
// server grow.
const INPUT_HIGH_WATER = 256 * 1024;
// Output shorter than this, this soon after a key, is its echo.
const ECHO_MOST = 256;
const ECHO_WITHIN_MS = 50;
// A program that has not ended this long after its hang-up is killed.
const HANG_UP_GRACE_MS = 10000;
// After the program's end its last output is read until the terminal's end of file; this long
// when something else still holds the terminal open.
const DRAIN_BOUND_MS = 5000;
// Cancels any escape sequence the last output the socket got was cut off in.
const CANCEL = Buffer.from([0x18]);

class Session {
  // settings: program, inbox, idleTimeout; onEnd(status) once the program has ended. onDrop(),
  // when set, is called for a socket dropped without a closing handshake; it returns true once it
  // has held the session, which is otherwise hung up.
  constructor(ws, settings, onEnd) {
    this.ws = null;
    this.onEnd = onEnd;
    this.onDrop = null;
    this.paused = false;
    this.hungUp = false;
    this.ended = false;
    this.bytesOut = 0;
    this.bytesIn = 0;
    this.lastKeyAt = 0;
    this.modes = new TerminalModes();
    this.term = pty.spawn(settings.program, ['--inbox', settings.inbox, '--idle-timeout', String(settings.idleTimeout)], {
      name: 'xterm-256color',
      cols: 80,
      rows: 25,
      cwd: '/',
      env: { TERM: 'xterm-256color', COLORTERM: 'truecolor', LANG: 'C.UTF-8' },
      encoding: null,
    });
    this.keepReadingToTheEnd();
    this.term.onData((chunk) => this.output(chunk));
    this.term.onExit(({ exitCode, signal }) => this.exited(signal ? 128 + signal : exitCode));
    this.attach(ws);
  }

  attach(ws) {
    this.ws = ws;
    this.window = new OutputWindow(ws, HIGH_WATER, LOW_WATER);
    this.window.onRoom = () => this.resume();
    ws.on('message', (data) => {
      if (ws === this.ws) this.input(data);
    });
    ws.on('close', (code) => {
      if (ws !== this.ws) return;  // taken over
      if ((code === DROPPED || code === COMING_BACK) && this.onDrop && !this.hungUp && !this.ended && this.onDrop()) return;
      this.hangUp();
    });
    ws.on('error', () => {});
  }

  // The socket is gone; the program goes on, never waiting on its terminal.
  detach() {
    this.ws = null;
    this.window = null;
    clearTimeout(this.inputTimer);
    this.resume();
  }

  // A socket come back: it is sent the program's modes and the screen as it stands, which the
  // program draws whole on a resize to the size it has. The kernel signals no resize that changes
  // nothing, so the signal is sent here.
  reattach(ws) {
    if (this.ws) this.detach();
    this.attach(ws);
    ws.send(Buffer.concat([CANCEL, this.modes.replay()]), { binary: true });
    try {
      process.kill(this.term.pid, 'SIGWINCH');
    } catch {
      // ended meanwhile: its exit comes
    }
  }

  get pid() {
    return this.term.pid;
  }

  // node-pty stops reading 200 ms after the program ends, whether or not all it wrote was read
  // (a paused reader has read none of it): the exit picture would be lost. Its reader is kept
  // instead until the terminal's end of file (EIO), which comes once every byte is read. A reader
  // that ends early, on a read of nothing, leaves the rest to be read from the descriptor.
  keepReadingToTheEnd() {
    const reader = ptyReader(this.term);
    if (!reader) return;
    reader.once('end', () => {
      for (const chunk of readLeftOver(this.term)) this.output(chunk);
    });
    const destroy = reader.destroy.bind(reader);
    let bound = null;
    reader.destroy = (...args) => {
      if (bound === null && !reader.destroyed) {
        this.resume();
        bound = setTimeout(() => destroy(...args), DRAIN_BOUND_MS);
        reader.once('close', () => clearTimeout(bound));
        return reader;
      }
      return destroy(...args);
    };
  }

  output(chunk) {
    this.bytesOut += chunk.length;
    this.modes.observe(chunk);
    if (this.hungUp || !this.ws || this.ws.readyState !== WebSocket.OPEN) return;
    // The window of the socket it went to: the socket may be changed before it is written.
    const { window } = this;
    this.ws.send(chunk, { binary: true, compress: this.worthCompressing(chunk) }, () => window.drained());
    if (window.add(chunk.length) && !this.paused) {
      this.paused = true;
      this.term.pause();
    }
  }

  // A key's echo, a few bytes just after the key, costs more to compress than compressing saves
  // (with 50 applicants typing it was half the server's time); what the program draws by itself
  // (the menu's animation, a screen) repeats itself and shrinks to a fraction.
  worthCompressing(chunk) {
    return chunk.length >= ECHO_MOST || Date.now() - this.lastKeyAt > ECHO_WITHIN_MS;
  }

  resume() {
    if (!this.paused) return;
    this.paused = false;
    this.term.resume();
  }

  input(data) {
    if (this.hungUp || this.ended) return;
    this.bytesIn += data.length;
    this.lastKeyAt = Date.now();
    this.term.write(Buffer.isBuffer(data) ? data : Buffer.concat(data));
    const { ws } = this;
    if (ws.isPaused || pendingInput(this.term) <= INPUT_HIGH_WATER) return;
    ws.pause();
    const check = () => {
      if (this.hungUp || this.ended) return;
      if (pendingInput(this.term) > INPUT_HIGH_WATER / 4) this.inputTimer = setTimeout(check, 20);
      else ws.resume();
    };
    this.inputTimer = setTimeout(check, 20);
  }

  // The browser gone (tab closed, network dropped, a message too large) or the server stopping:
  // the program is hung up, keeps what was answered by its own rule and ends; what it writes
  // meanwhile is read and dropped, so it never waits on its terminal.
  hangUp() {
    if (this.hungUp || this.ended) return;
    this.hungUp = true;
    this.resume();
    this.term.kill('SIGHUP');
    this.killTimer = setTimeout(() => this.term.kill('SIGKILL'), HANG_UP_GRACE_MS);
  }

  exited(status) {
    this.ended = true;
    clearTimeout(this.killTimer);
    clearTimeout(this.inputTimer);
    if (this.ws && this.ws.readyState === WebSocket.OPEN) this.ws.close(1000, 'the session has ended');
    this.onEnd(status);
  }
}

module.exports = { Session, HIGH_WATER };

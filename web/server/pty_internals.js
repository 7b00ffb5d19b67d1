'use strict';
// What the server uses of node-pty beyond its public interface: the terminal's reader (its
// socket, whose destroy() node-pty calls 200 ms after the program ends, kept open instead until
// every byte is read), its descriptor (read directly for what the reader left) and its write
// queue (the keys written and not yet taken by the terminal).
// Checked once at start on a terminal of its own, so that a node-pty without them stops the
// server with a message rather than losing the exit picture or the key back-pressure silently.
const fs = require('node:fs');
const pty = require('node-pty');

// More than the kernel holds for a terminal: what is read after the reader's end stops there.
const LEFT_OVER_MOST = 1024 * 1024;

function reader(term) {
  const socket = term._socket;
  return socket && typeof socket.destroy === 'function' && typeof socket.once === 'function' ? socket : null;
}

function writeQueue(term) {
  const queue = term._writeStream && term._writeStream._writeQueue;
  return Array.isArray(queue) ? queue : null;
}

// The bytes of the keys written and not yet taken by the terminal.
function pendingInput(term) {
  const queue = writeQueue(term);
  return queue ? queue.reduce((sum, task) => sum + task.buffer.length - task.offset, 0) : 0;
}

// The program's last output that the reader left: once the program has ended the reader may read
// an end of file while that output is still on its way to the terminal's side (the kernel hands
// it over a moment later), and reads no more. It is read here, from the descriptor, until the
// terminal's end (EIO) or, should something else still hold the terminal, until it has nothing.
function readLeftOver(term) {
  const chunks = [];
  const buffer = Buffer.alloc(64 * 1024);
  for (let total = 0; total < LEFT_OVER_MOST;) {
    let length;
    try {
      length = fs.readSync(term.fd, buffer, 0, buffer.length, null);
    } catch {
      break;  // EIO: all is read; EAGAIN: nothing more now
    }
    if (length <= 0) break;
    chunks.push(Buffer.from(buffer.subarray(0, length)));
    total += length;
  }
  return chunks;
}

// Resolves to null when the installed node-pty has what the server needs, else to what it lacks.
function checkPtyInternals() {
  return new Promise((resolve) => {
    let term;
    try {
      term = pty.spawn(process.execPath, ['-e', ''], { cols: 80, rows: 25, env: {}, encoding: null });
    } catch (error) {
      resolve(`it cannot start a terminal: ${error.message}`);
      return;
    }
    const missing = [];
    if (!reader(term)) missing.push("the terminal's reader (_socket)");
    if (typeof term.fd !== 'number') missing.push("the terminal's descriptor (fd)");
    if (!writeQueue(term)) missing.push('the write queue (_writeStream._writeQueue)');
    term.onExit(() => resolve(missing.length ? `it lacks ${missing.join(' and ')}` : null));
  });
}

module.exports = { reader, readLeftOver, pendingInput, checkPtyInternals };

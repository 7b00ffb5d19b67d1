'use strict';
// What the server uses of node-pty beyond its public interface: the terminal's reader (its
// socket, whose destroy() node-pty calls 200 ms after the program ends, kept open instead until
// every byte is read) and its write queue (the keys written and not yet taken by the terminal).
// Checked once at start on a terminal of its own, so that a node-pty without them stops the
// server with a message rather than losing the exit picture or the key back-pressure silently.
const pty = require('node-pty');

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
    if (!writeQueue(term)) missing.push('the write queue (_writeStream._writeQueue)');
    term.onExit(() => resolve(missing.length ? `it lacks ${missing.join(' and ')}` : null));
  });
}

module.exports = { reader, pendingInput, checkPtyInternals };

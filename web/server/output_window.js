'use strict';
// How much of the program's output the browser has not yet taken, in the program's own bytes.
// The server's buffers alone cannot tell it: they hold compressed bytes (output that compresses
// well, such as `yes`, would never fill them), and the sockets' buffers on both sides hold
// megabytes more. So every so many bytes sent the server pings the browser with the count so
// far; a browser answers a ping only once it has read everything before it, and its pong brings
// the count back: all up to there is taken.
const MARK_EVERY = 64 * 1024;

class OutputWindow {
  // ws: the socket; high, low: the marks between which the program is held.
  constructor(ws, high, low) {
    this.ws = ws;
    this.high = high;
    this.low = low;
    this.sent = 0;
    this.taken = 0;
    this.marked = 0;
    // The counts pinged and not yet answered, oldest first: a pong with any other count (one the
    // client made up) moves nothing.
    this.marks = [];
    this.onRoom = () => {};
    ws.on('pong', (data) => this.pong(data));
  }

  get pending() {
    return this.sent - this.taken;
  }

  // Whether the program must wait: too much not taken, or too much held by the server itself.
  get full() {
    return this.pending > this.high || this.ws.bufferedAmount > this.high;
  }

  get roomy() {
    return this.pending < this.low && this.ws.bufferedAmount < this.low;
  }

  // length bytes of output sent; true once the program must wait. A full window asks for the
  // count so far, so that its answer can empty it.
  add(length) {
    this.sent += length;
    if (this.sent - this.marked >= MARK_EVERY) this.mark();
    if (!this.full) return false;
    if (this.marked < this.sent) this.mark();
    return true;
  }

  mark() {
    if (this.ws.readyState !== this.ws.OPEN) return;
    this.marked = this.sent;
    this.marks.push(this.sent);
    this.ws.ping(String(this.sent));
  }

  pong(data) {
    const count = Number(data.toString());
    const at = this.marks.indexOf(count);
    if (at < 0) return;
    this.marks.splice(0, at + 1);
    this.taken = count;
    if (this.roomy) this.onRoom();
  }

  // Sent bytes have left the server's buffers.
  drained() {
    if (this.roomy) this.onRoom();
  }
}

module.exports = { OutputWindow };

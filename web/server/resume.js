'use strict';
// Sessions that outlive their WebSocket. A client that offers the subprotocol quindle.v1 is sent
// a token as its first message, {"resume":"TOKEN"}; when its socket drops without a closing
// handshake (a lost network, a locked phone, a ping unanswered) its program goes on running,
// held, for the resume window, and a socket that offers quindle.resume.TOKEN within it takes the
// session back and is sent the screen anew. A client that closes with 4001 means to come back
// (a page gone off line) and is held the same. A token attaches one socket at a time: a second
// takes the session over and the first is closed with 4409. After the window, or with a token
// never given, the socket is closed with 4404 and nothing starts.
const crypto = require('node:crypto');

const PROTOCOL = 'quindle.v1';
const RESUME_PREFIX = 'quindle.resume.';
const ENDED = 4404;
const ENDED_REASON = 'that session has ended';
const TAKEN_OVER = 4409;
const TAKEN_OVER_REASON = 'the session was taken up by another connection';
// A socket that ends without a closing handshake: dropped, not closed on purpose; and the code
// of a client that closes to come back (a page that has gone off line).
const DROPPED = 1006;
const COMING_BACK = 4001;

// ws's handleProtocols: quindle.v1 when it is offered, else none (the client of old is served as
// it always was).
function chooseProtocol(protocols) {
  return protocols.has(PROTOCOL) ? PROTOCOL : false;
}

// The token a handshake offers to come back with, or null. The header is parsed as ws parses it:
// the tokens between commas, spaces around them dropped.
function offeredToken(req) {
  const header = req.headers['sec-websocket-protocol'];
  if (typeof header !== 'string') return null;
  for (const protocol of header.split(',')) {
    const name = protocol.trim();
    if (name.startsWith(RESUME_PREFIX)) return name.slice(RESUME_PREFIX.length);
  }
  return null;
}

class Resumer {
  // windowSeconds: how long a dropped session is held (0: never); route: the server's name, put
  // before its tokens for a proxy in front of several to send each back here ('': none);
  // log(line) for the journal.
  constructor(windowSeconds, route, log) {
    this.windowMs = windowSeconds * 1000;
    this.prefix = route ? `${route}.` : '';
    this.log = log;
    this.byToken = new Map();
  }

  // A new session on a socket that spoke quindle.v1: it is given its token before any output.
  enrol(session, ws, address) {
    if (this.windowMs === 0) return;
    const token = this.prefix + crypto.randomBytes(16).toString('base64url');
    const entry = { session, address, timer: null };
    this.byToken.set(token, entry);
    session.token = token;
    session.onDrop = () => this.hold(entry);
    ws.send(JSON.stringify({ resume: token }));
  }

  // The socket dropped: the program goes on, its output read and dropped, until the socket
  // comes back or the window ends.
  hold(entry) {
    const { session } = entry;
    session.detach();
    this.log(`${entry.address}: session held for ${this.windowMs / 1000} s, its connection lost`);
    entry.timer = setTimeout(() => {
      entry.timer = null;
      this.log(`${entry.address}: held session expired, hung up`);
      session.hangUp();
    }, this.windowMs);
    return true;
  }

  // A socket that offered a token, at address: it takes its session back, or is told it ended.
  take(token, ws, address) {
    const entry = this.byToken.get(token);
    if (!entry || entry.session.hungUp || entry.session.ended) {
      this.log(`${address}: resume refused: that session has ended`);
      ws.on('error', () => {});
      ws.close(ENDED, ENDED_REASON);
      return;
    }
    const held = entry.timer !== null;
    clearTimeout(entry.timer);
    entry.timer = null;
    const before = entry.session.ws;
    entry.session.reattach(ws);
    if (before) {
      before.on('error', () => {});
      before.close(TAKEN_OVER, TAKEN_OVER_REASON);
    }
    this.log(`${address}: session resumed${held ? '' : ', taken over from its other connection'}`);
  }

  // The session's program has ended: its token opens nothing any more.
  forget(session) {
    if (!session.token) return;
    const entry = this.byToken.get(session.token);
    if (entry) clearTimeout(entry.timer);
    this.byToken.delete(session.token);
  }

  get held() {
    let count = 0;
    for (const entry of this.byToken.values()) if (entry.timer !== null) count++;
    return count;
  }
}

module.exports = { Resumer, chooseProtocol, offeredToken, PROTOCOL, RESUME_PREFIX, ENDED, TAKEN_OVER, DROPPED, COMING_BACK };

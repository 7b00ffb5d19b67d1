'use strict';
// The listener: the page and its assets over HTTP, /tty upgraded to a WebSocket for a session
// once the origin, the number of sessions and the client's own number are checked; a ping to
// every browser, and the stop that hangs every program up.
const http = require('node:http');
const { WebSocketServer } = require('ws');
const { SECURITY_HEADERS, loadAssets, serveAsset, refuseUpgrade } = require('./assets');
const { Session } = require('./session');
const { Resumer, chooseProtocol, offeredToken, PROTOCOL } = require('./resume');
const { SERVER_OPTIONS, limitConnections } = require('./connection_limits');

const MAX_MESSAGE = 64 * 1024;
const PING_EVERY_MS = 10000;
const PING_TIMEOUT_MS = 30000;
const STOP_GRACE_MS = 10000;
const BUSY = 'too many applicants right now, please try again in a minute';
// The program's output compressed when the browser offers it (every browser does): a whole
// session is a fifth of its size. Small windows keep each session's compressor near 100 KiB.
// Which messages are compressed is the session's choice (ws's threshold counts only without the
// shared window). The limit on a message holds for its size once inflated.
const COMPRESSION = {
  zlibDeflateOptions: { level: 6, memLevel: 7 },
  serverMaxWindowBits: 13,
  clientMaxWindowBits: 13,
};

// The Origin the browser sent, against the public origins given, or else against the Host the
// request was sent to (a default port written or not). A server listening on loopback answers
// only to a loopback name: a foreign page whose name has been pointed at 127.0.0.1 sends its
// own name as both Host and Origin.
function originAllowed(req, origins, loopback) {
  const origin = req.headers.origin;
  if (!origin) return false;
  if (origins.length > 0) return origins.includes(origin);
  let url;
  try {
    url = new URL(origin);
  } catch {
    return false;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
  if (loopback && !isLoopbackName(url.hostname)) return false;
  const host = (req.headers.host || '').toLowerCase();
  const defaultPort = url.protocol === 'https:' ? ':443' : ':80';
  return url.host === host || `${url.host}${defaultPort}` === host;
}

// localhost, 127.0.0.0/8 and ::1 (in brackets, as a URL's hostname spells it, or not).
function isLoopbackName(name) {
  const host = name.toLowerCase().replace(/^\[(.*)\]$/, '$1');
  return host === 'localhost' || host === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host);
}

function clientAddress(req, trustProxy) {
  if (trustProxy) {
    const forwarded = req.headers['x-forwarded-for'];
    const last = forwarded ? forwarded.split(',').pop().trim() : '';
    if (last) return last;
  }
  return req.socket.remoteAddress;
}

// A request's target as the log shows it: printable ASCII, at most 100 characters.
function logged(target) {
  const text = String(target || '').replace(/[^\x21-\x7e]/g, '?');
  return text.length > 100 ? `${text.slice(0, 100)}...` : text;
}

// A request that came with an Upgrade header the server does not take, answered on its raw
// socket as a plain request would be, and the connection closed after it.
function servePlainly(assets, req, socket) {
  const res = new http.ServerResponse(req);
  res.shouldKeepAlive = false;
  res.assignSocket(socket);
  res.on('finish', () => {
    res.detachSocket(socket);
    socket.end(() => socket.destroy());
  });
  serveAsset(assets, req, res);
}

// settings as parseOptions gives them; log(line) for the journal. Resolves to the server once
// it listens.
function startServer(settings, log) {
  const assets = loadAssets(settings.title);
  const sessions = new Set();
  const perAddress = new Map();
  let stopping = false;
  const loopback = isLoopbackName(settings.listen.host);

  const resumer = new Resumer(settings.resumeWindow, settings.route, log);

  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_MESSAGE, perMessageDeflate: COMPRESSION, clientTracking: false,
    handleProtocols: chooseProtocol });
  wss.on('headers', (headers) => {
    for (const [name, value] of Object.entries(SECURITY_HEADERS)) headers.push(`${name}: ${value}`);
  });

  // A handshake that is not a WebSocket's, and a request that is not HTTP, are refused with the
  // headers every response carries.
  wss.on('wsClientError', (error, socket, req) => refuse(req, socket, 400, 'not a WebSocket handshake'));

  const server = http.createServer(SERVER_OPTIONS, (req, res) => serveAsset(assets, req, res));
  limitConnections(server, settings, log);
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.bytesWritten) refuseUpgrade(socket, error.code === 'ERR_HTTP_REQUEST_TIMEOUT' ? 408 : 400,
      error.code === 'ERR_HTTP_REQUEST_TIMEOUT' ? 'no whole request in time' : 'not an HTTP request');
    else socket.destroy();
  });
  server.on('upgrade', (req, socket, head) => {
    socket.on('error', () => socket.destroy());
    // Another protocol asked for (h2c from curl, a health check's) is not spoken: the request is
    // answered as one without the header.
    if ((req.headers.upgrade || '').toLowerCase() !== 'websocket') return servePlainly(assets, req, socket);
    if ((req.url || '').split('?')[0] !== '/tty') return refuse(req, socket, 404, 'not found');
    if (!originAllowed(req, settings.origins, loopback)) return refuse(req, socket, 403, 'not from this page');
    const token = offeredToken(req);
    wss.handleUpgrade(req, socket, head, (ws) => {
      const address = clientAddress(req, settings.trustProxy);
      watchPongs(ws);
      if (token === null) admit(ws, address);
      else resumer.take(token, ws, address);
    });
  });

  // A handshake refused before any WebSocket: answered, and logged with its address and reason.
  function refuse(req, socket, status, reason) {
    log(`${clientAddress(req, settings.trustProxy)}: refused ${req.method} ${logged(req.url)}: ${status}, ${reason}`);
    refuseUpgrade(socket, status, reason);
  }

  function admit(ws, address) {
    const fromAddress = perAddress.get(address) || 0;
    if (stopping || sessions.size >= settings.maxSessions || fromAddress >= settings.maxPerAddress) {
      const why = stopping ? 'the server is stopping' : sessions.size >= settings.maxSessions
        ? `${sessions.size} sessions open, the most at once` : `${fromAddress} sessions open from this address, its most`;
      log(`${address}: refused, busy: ${why}`);
      ws.on('error', () => {});
      ws.close(1013, BUSY);
      return;
    }
    let session;
    try {
      session = new Session(ws, settings, (status) => {
        resumer.forget(session);
        sessions.delete(session);
        const left = perAddress.get(address) - 1;
        if (left > 0) perAddress.set(address, left);
        else perAddress.delete(address);
        log(`${address}: session ended, status ${status}; ${sessions.size} open`);
        if (stopping && sessions.size === 0) server.emit('sessions-ended');
      });
    } catch (error) {
      log(`${address}: the program did not start: ${error.message}`);
      ws.on('error', () => {});
      ws.close(1011, 'the program did not start');
      return;
    }
    perAddress.set(address, fromAddress + 1);
    sessions.add(session);
    if (ws.protocol === PROTOCOL) resumer.enrol(session, ws, address);
    log(`${address}: session started; ${sessions.size} open`);
  }

  function watchPongs(ws) {
    ws.lastPong = Date.now();
    ws.on('pong', () => {
      ws.lastPong = Date.now();
    });
  }

  // A browser that answers no ping for that long is gone: dropped, which hangs its program up.
  const pinger = setInterval(() => {
    const now = Date.now();
    for (const session of sessions) {
      const { ws } = session;
      if (!ws || ws.readyState !== ws.OPEN) continue;
      if (now - ws.lastPong > PING_TIMEOUT_MS) ws.terminate();
      else ws.ping();
    }
  }, PING_EVERY_MS);

  // Every program hung up; resolves once all have ended, or after the grace time with the rest
  // killed.
  server.stopAll = () => new Promise((resolve) => {
    stopping = true;
    clearInterval(pinger);
    server.close();
    if (sessions.size === 0) return resolve();
    const timer = setTimeout(() => {
      for (const session of sessions) session.term.kill('SIGKILL');
      resolve();
    }, STOP_GRACE_MS);
    server.once('sessions-ended', () => {
      clearTimeout(timer);
      resolve();
    });
    for (const session of sessions) session.hangUp();
  });
  server.sessions = sessions;

  return new Promise((resolve, reject) => {
    // A listen that fails leaves nothing running, so the process ends with its status.
    const failed = (error) => {
      clearInterval(pinger);
      reject(error);
    };
    server.once('error', failed);
    server.listen(settings.listen.port, settings.listen.host, () => {
      server.off('error', failed);
      resolve(server);
    });
  });
}

module.exports = { startServer, originAllowed, clientAddress, BUSY };

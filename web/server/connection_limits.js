'use strict';
// The raw connections, before any request is read: a cap on those open from one address and on
// all of them, a connection that sends no whole request in time closed, an idle keep-alive
// closed sooner, and a listener that goes on when the descriptors run out.
const fs = require('node:fs');

const HEADERS_TIMEOUT_MS = 10000;
const KEEP_ALIVE_TIMEOUT_MS = 5000;
// How often the HTTP server looks for requests past their time (Node's own default is 30 s).
const CHECK_EVERY_MS = 1000;

// The http.createServer options the timeouts need.
const SERVER_OPTIONS = {
  headersTimeout: HEADERS_TIMEOUT_MS,
  requestTimeout: HEADERS_TIMEOUT_MS,
  keepAliveTimeout: KEEP_ALIVE_TIMEOUT_MS,
  connectionsCheckingInterval: CHECK_EVERY_MS,
};

// settings.maxConnections in all, settings.maxConnectionsPerAddress from one address (not
// counted behind a trusted proxy, whose own limit counts each client: every connection then
// comes from the proxy). A connection over a cap is closed as soon as it is accepted.
function limitConnections(server, settings, log) {
  const perAddress = new Map();
  server.maxConnections = settings.maxConnections;
  const overLogged = new Set();
  server.on('drop', (data) => {
    if (!overLogged.has('all')) log(`${data ? data.remoteAddress : 'a client'}: connection refused, ${settings.maxConnections} open in all`);
    overLogged.add('all');
  });
  server.on('connection', (socket) => {
    const address = socket.remoteAddress;
    if (settings.trustProxy || address === undefined) return;
    const open = perAddress.get(address) || 0;
    if (open >= settings.maxConnectionsPerAddress) {
      // Once for each address while it stays at its cap, not once for each connection.
      if (!overLogged.has(address)) log(`${address}: connection refused, ${open} open from it`);
      overLogged.add(address);
      socket.destroy();
      return;
    }
    perAddress.set(address, open + 1);
    socket.once('close', () => {
      const left = perAddress.get(address) - 1;
      if (left > 0) perAddress.set(address, left);
      else perAddress.delete(address);
      if (left < settings.maxConnectionsPerAddress / 2) overLogged.delete(address);
    });
  });
  // A connection refused for the total cap is logged again once the server is down to half.
  setInterval(() => {
    server.getConnections((error, count) => {
      if (!error && count < settings.maxConnections / 2) overLogged.delete('all');
    });
  }, 5000).unref();

  // Out of descriptors: libuv keeps one in reserve, and with it takes and closes at once the
  // connections it cannot keep, silently, so the listener goes on. The server says so once for
  // each time it runs out, from a look at its descriptors every second.
  let starved = false;
  const starving = (code) => {
    if (!starved) log(`out of file descriptors (${code}): refusing connections until some close`);
    starved = true;
  };
  const look = setInterval(() => {
    const state = descriptorState();
    if (state.error) starving(state.error);
    else if (state.open >= state.limit - 1) starving('EMFILE');
    else if (state.open < state.limit * 0.9) starved = false;
  }, CHECK_EVERY_MS);
  look.unref();
  server.on('close', () => clearInterval(look));
  // Should the reserve itself be missing, libuv reports the refusal, which must not end the server.
  server.on('error', (error) => {
    if (!server.listening) return;
    if (error.code === 'EMFILE' || error.code === 'ENFILE') return starving(error.code);
    log(`accepting a connection failed: ${error.code || error.message}`);
  });
}

// The descriptors open and the limit on them, from /proc; { error } when even the look needs a
// descriptor there is not.
function descriptorState() {
  try {
    const limits = fs.readFileSync('/proc/self/limits', 'utf8');
    const match = /^Max open files\s+(\d+|unlimited)/m.exec(limits);
    const limit = match && match[1] !== 'unlimited' ? Number(match[1]) : Infinity;
    return { open: fs.readdirSync('/proc/self/fd').length, limit };
  } catch (error) {
    return error.code === 'EMFILE' || error.code === 'ENFILE' ? { error: error.code } : { open: 0, limit: Infinity };
  }
}

module.exports = { SERVER_OPTIONS, limitConnections };

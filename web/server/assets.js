'use strict';
// The page and its assets: a fixed list, read into memory at start. A request names one of them
// exactly or gets 404, so no path of a request ever reaches the file system.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const crypto = require('node:crypto');
const { STATUS_CODES } = require('node:http');

// xterm.js's DOM renderer sets its cells' sizes and colours in style attributes and a <style>
// element of its own, hence 'unsafe-inline' for styles; scripts come only from this server.
const SECURITY_HEADERS = {
  'Content-Security-Policy':
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'; base-uri 'none'; " +
    "form-action 'none'; frame-ancestors 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
};

const PAGE = path.join(__dirname, '..', 'page');
const XTERM = path.dirname(require.resolve('@xterm/xterm/package.json'));
const LIST = [
  ['/', path.join(PAGE, 'index.html'), 'text/html; charset=utf-8'],
  ['/page.js', path.join(PAGE, 'page.js'), 'text/javascript; charset=utf-8'],
  ['/page.css', path.join(PAGE, 'page.css'), 'text/css; charset=utf-8'],
  ['/xterm.mjs', path.join(XTERM, 'lib', 'xterm.mjs'), 'text/javascript; charset=utf-8'],
  ['/xterm.css', path.join(XTERM, 'css', 'xterm.css'), 'text/css; charset=utf-8'],
  ['/favicon.svg', path.join(PAGE, 'favicon.svg'), 'image/svg+xml'],
];

const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// title: the form's name, the page's title and the line above its terminal.
function loadAssets(title = 'apply to quindle') {
  const assets = new Map();
  for (const [url, file, type] of LIST) {
    // The source map's address is left out: the page loads nothing it does not use.
    let text = fs.readFileSync(file, 'utf8').replace(/\n\/\/# sourceMappingURL=\S+\s*$/, '\n');
    if (url === '/') text = text.replace(/(<title>|<h1 id="title">)[^<]*</g, (match, tag) => `${tag}${escapeHtml(title)}<`);
    const body = Buffer.from(text);
    assets.set(url, {
      type,
      body,
      gzip: zlib.gzipSync(body, { level: 9 }),
      etag: `"${crypto.createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`,
    });
  }
  return assets;
}

function plain(res, status, text, extra = {}) {
  const body = Buffer.from(`${text}\n`);
  res.writeHead(status, {
    ...SECURITY_HEADERS,
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': body.length,
    ...extra,
  });
  res.end(res.req.method === 'HEAD' ? undefined : body);
}

function serveAsset(assets, req, res) {
  const pathname = (req.url || '').split('?')[0];
  const asset = assets.get(pathname);
  if (!asset) {
    if (pathname === '/tty') return plain(res, 426, 'a WebSocket only', { Upgrade: 'websocket' });
    return plain(res, 404, 'not found');
  }
  if (req.method !== 'GET' && req.method !== 'HEAD') return plain(res, 405, 'GET only', { Allow: 'GET, HEAD' });
  const headers = {
    ...SECURITY_HEADERS,
    'Content-Type': asset.type,
    'Cache-Control': 'no-cache',
    ETag: asset.etag,
    Vary: 'Accept-Encoding',
  };
  if (req.headers['if-none-match'] === asset.etag) {
    res.writeHead(304, headers);
    return res.end();
  }
  const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
  const body = gzip ? asset.gzip : asset.body;
  if (gzip) headers['Content-Encoding'] = 'gzip';
  headers['Content-Length'] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
}

// A refusal written on the raw socket of an upgrade request, before any WebSocket exists, or of
// a request that is not HTTP or not whole in time. The socket is closed once it is written, not
// left half open for a client that never closes its side.
function refuseUpgrade(socket, status, text) {
  const body = `${text}\n`;
  const lines = [`HTTP/1.1 ${status} ${STATUS_CODES[status]}`, 'Connection: close', 'Content-Type: text/plain; charset=utf-8',
    `Content-Length: ${Buffer.byteLength(body)}`];
  for (const [name, value] of Object.entries(SECURITY_HEADERS)) lines.push(`${name}: ${value}`);
  socket.end(`${lines.join('\r\n')}\r\n\r\n${body}`, () => socket.destroy());
}

module.exports = { SECURITY_HEADERS, loadAssets, serveAsset, refuseUpgrade };

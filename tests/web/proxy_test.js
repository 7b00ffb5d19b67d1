'use strict';
// The reverse proxies of docs/web-deployment.md, their configurations taken from the page: the
// real nginx and Caddy on loopback ports in front of the real server started as the page's unit
// starts it (--trust-proxy, --origin): the page over TLS with the server's headers, plain HTTP
// sent to HTTPS, a whole session through the WebSocket upgrade, and the client's address taken
// from the entry the proxy adds, not from one the client forged.
//
//   node proxy_test.js PROGRAM
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const path = require('node:path');
const { Applicant, KEYS, startServer, temporaryDirectory, until } = require('./lib');
const { NAME, block, startNginx, freePort, listening, startedChildren } = require('./nginx');

const program = path.resolve(process.argv[2]);
const page = fs.readFileSync(path.resolve(__dirname, '..', '..', 'docs', 'web-deployment.md'), 'utf8');
const work = temporaryDirectory('web-proxy');
const ORIGIN = `https://${NAME}`;
const children = startedChildren();


function get(module, port, target) {
  return new Promise((resolve, reject) => {
    module.get({ host: '127.0.0.1', port, path: target, servername: NAME, rejectUnauthorized: false, headers: { host: NAME } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res));
    }).on('error', reject);
  });
}

async function nginx(httpPort, httpsPort, serverPort) {
  return startNginx(children.run, path.join(work, 'nginx'), block(page, 'nginx'),
    { httpPort, httpsPort, servers: { 'http://127.0.0.1:8080': `http://127.0.0.1:${serverPort}` } });
}

async function caddy(httpPort, httpsPort, serverPort) {
  const dir = path.join(work, 'caddy');
  fs.mkdirSync(dir);
  // The page's Caddyfile as it is, its global options beginning with some that keep Caddy to
  // loopback ports, its own certificate authority and this test's folder.
  const site = block(page, 'caddyfile').replace('reverse_proxy 127.0.0.1:8080', `reverse_proxy 127.0.0.1:${serverPort}`);
  const file = path.join(dir, 'Caddyfile');
  assert.match(site, /^\{\n/m, 'the Caddyfile has no global options');
  fs.writeFileSync(file, site.replace(/^\{\n/m, `{
	admin off
	http_port ${httpPort}
	https_port ${httpsPort}
	default_bind 127.0.0.1
	local_certs
	skip_install_trust
	storage file_system ${dir}/data
`));
  const env = { PATH: process.env.PATH, HOME: dir, XDG_DATA_HOME: dir, XDG_CONFIG_HOME: dir };
  return children.run('caddy', 'caddy', ['run', '--config', file, '--adapter', 'caddyfile'], { env });
}

async function through(proxy, start) {
  const inbox = path.join(work, `inbox-${proxy}`);
  fs.mkdirSync(inbox);
  const server = await startServer(['--inbox', inbox, '--program', program, '--trust-proxy', '--origin', ORIGIN,
    '--max-per-address', '1']);
  children.add({ name: 'server', child: server.child, get log() { return server.log; }, done: server.done });
  const [httpPort, httpsPort] = [await freePort(), await freePort()];
  const front = await start(httpPort, httpsPort, server.port);
  await listening(httpsPort);
  await listening(httpPort);
  // Caddy answers TLS once its own authority has issued the name's certificate.
  if (front.name === 'caddy') await until(() => front.log.includes('certificate obtained successfully'), 15000, 'Caddy has no certificate');

  const home = await get(https, httpsPort, '/');
  assert.equal(home.statusCode, 200, `${proxy}: GET / over TLS`);
  assert.match(home.headers['content-security-policy'] || '', /frame-ancestors 'none'/, `${proxy}: the server's headers`);
  const plain = await get(http, httpPort, '/');
  assert.ok([301, 308].includes(plain.statusCode) && plain.headers.location.startsWith(`https://${NAME}`),
    `${proxy}: plain HTTP gets ${plain.statusCode} ${plain.headers.location}`);

  const options = { servername: NAME, rejectUnauthorized: false, headers: { host: NAME } };
  const url = `wss://127.0.0.1:${httpsPort}/tty`;
  const applicant = await new Applicant(server, { url, origin: ORIGIN, options }).connect();
  await applicant.waitForHighlight(1);
  // The same client again, claiming another address: the proxy's entry comes last, so it is the
  // same address, over --max-per-address.
  const forged = await new Applicant(server, { url, origin: ORIGIN, options: { ...options, headers: { ...options.headers, 'x-forwarded-for': '198.51.100.9' } } }).connect();
  assert.deepEqual(await forged.waitClosed(10000),
    { code: 1013, reason: 'too many applicants right now, please try again in a minute' }, `${proxy}: a forged address`);
  applicant.type(KEYS.escape);
  assert.deepEqual(await applicant.waitClosed(), { code: 1000, reason: 'the session has ended' }, `${proxy}: the end`);
  assert.ok((await applicant.screen()).includes('upload your app to:'), `${proxy}: no exit picture`);
  assert.match(server.log, /127\.0\.0\.1: session started/);
  assert.doesNotMatch(server.log, /198\.51\.100\.9/, `${proxy}: the forged address was taken`);

  front.child.kill('SIGTERM');
  await front.done;
  assert.equal((await server.stop()).code, 0);
}

(async () => {
  for (const [name, command] of [['nginx', 'nginx'], ['Caddy', 'caddy'], ['openssl', 'openssl']]) {
    if (spawnSync('sh', ['-c', `command -v ${command}`]).status !== 0) {
      console.log(`SKIP: no ${name} (tools/install-deps.sh load installs it)`);
      process.exitCode = 77;
      return;
    }
  }
  await through('nginx', nginx);
  await through('Caddy', caddy);
  console.log('PASS');
})().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  children.report();
  process.exitCode = 1;
}).finally(async () => {
  await children.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

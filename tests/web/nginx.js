'use strict';
// For the proxy tests: nginx on a site of docs/web-deployment.md as it stands, moved to loopback
// ports with a certificate of the test's own, under a configuration that keeps everything in the
// test's folder; free ports; the children a test starts.
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { until } = require('./lib');

const NAME = 'apply.example.org';

// The page's ```TAG block whose first line is `first` (or the first such block).
function block(page, tag, first = '') {
  const match = new RegExp('```' + tag + '\\n(' + first.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '[\\s\\S]*?)```').exec(page);
  assert.ok(match, `the page has no ${tag} block ${first}`);
  return match[1];
}

// Starts nginx (run(name, command, args) starts a child) on the site, its listen lines on the
// ports given, each address of `servers` (127.0.0.1:8080 in the page) on the one it maps to.
function startNginx(run, dir, site, { httpPort, httpsPort, servers }) {
  fs.mkdirSync(dir);
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  const made = spawnSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', `/CN=${NAME}`,
    '-addext', `subjectAltName=DNS:${NAME}`, '-keyout', key, '-out', cert], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  let moved = site
    .replace(/^\s*listen \[::\]:.*\n/gm, '')
    .replace('listen 80;', `listen 127.0.0.1:${httpPort};`)
    .replace('listen 443 ssl http2;', `listen 127.0.0.1:${httpsPort} ssl http2;`)
    .replace(`/etc/letsencrypt/live/${NAME}/fullchain.pem`, cert)
    .replace(`/etc/letsencrypt/live/${NAME}/privkey.pem`, key);
  for (const [from, to] of Object.entries(servers)) moved = moved.replaceAll(from, to);
  const conf = path.join(dir, 'nginx.conf');
  fs.writeFileSync(conf, `daemon off;
${process.getuid() === 0 ? 'user root;' : ''}
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events {}
http {
  access_log off;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
${moved}
}
`);
  return run('nginx', 'nginx', ['-p', dir, '-c', conf, '-e', `${dir}/error.log`]);
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function listening(port) {
  await until(() => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.destroy();
      resolve(true);
    }).on('error', () => resolve(false));
  }), 15000, `nothing listens on ${port}`);
}

// The children a proxy test starts, each with its output kept: run() starts one, add() takes one
// started elsewhere ({ name, child, log, done }), report() prints the end of each one's output and
// stop() ends those still running.
function startedChildren() {
  const list = [];
  return {
    list,
    run(name, command, args, options) {
      const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
      const entry = { name, child, log: '' };
      child.stdout.on('data', (d) => (entry.log += d));
      child.stderr.on('data', (d) => (entry.log += d));
      entry.done = new Promise((resolve) => child.on('exit', resolve));
      list.push(entry);
      return entry;
    },
    add(entry) {
      list.push(entry);
    },
    report() {
      for (const entry of list) console.log(`--- ${entry.name}:\n${entry.log.split('\n').slice(-15).join('\n')}`);
    },
    async stop() {
      for (const entry of list) {
        if (entry.child.exitCode === null && entry.child.signalCode === null) entry.child.kill('SIGTERM');
        await entry.done;
      }
    },
  };
}

module.exports = { NAME, block, startNginx, freePort, listening, startedChildren };

'use strict';
// Past one machine, as docs/web-deployment.md sets it up: its two-server nginx site, taken from
// the page, in front of two real servers (--route one, --route two) on one inbox. Twenty
// applicants at once through nginx over quindle.v1, five of them losing their connection
// mid-form and coming back through nginx with their token, then again from a second connection
// that takes the session over, each time to the server that holds it; every file whole and
// distinct, both servers used, no resume refused; the 33rd connection from one address refused.
//
//   node cluster_test.js PROGRAM
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { Applicant, startServer, temporaryDirectory, until, childrenOf } = require('./lib');
const { appFile, answers, openForm, typeAnswers, finish } = require('./apps');
const { NAME, block, startNginx, freePort, listening, startedChildren } = require('./nginx');

const program = path.resolve(process.argv[2]);
const page = fs.readFileSync(path.resolve(__dirname, '..', '..', 'docs', 'web-deployment.md'), 'utf8');
const work = temporaryDirectory('web-cluster');
const inbox = path.join(work, 'inbox');
fs.mkdirSync(inbox);
const ORIGIN = `https://${NAME}`;
const APPLICANTS = 20;
// The five who lose their connection.
const DROPPED = new Set([0, 3, 5, 10, 15]);
const KINDS = ['artist', 'coder', 'distro'];
const children = startedChildren();


// One applicant through the proxy; a dropped one loses its connection after three answers and
// comes back with a fresh terminal and its token.
async function apply(n, url, servers) {
  const kind = KINDS[n % 3];
  const all = answers(n, kind, `${String.fromCharCode(97 + n)}x`);
  const options = { servername: NAME, rejectUnauthorized: false, headers: { host: NAME } };
  let applicant = await new Applicant(servers[0], { url, origin: ORIGIN, options, protocols: ['quindle.v1'] }).connect();
  await openForm(applicant, kind);
  const dropped = DROPPED.has(n);
  if (dropped) {
    await typeAnswers(applicant, all.slice(0, 3));
    await applicant.waitFor(all[2]);
    const { resume: token } = JSON.parse(applicant.texts[0]);
    const route = token.split('.')[0];
    assert.ok(['one', 'two'].includes(route), `the token names no server: ${token}`);
    const holder = servers.find((server) => server.route === route);
    const held = (holder.log.match(/session held/g) || []).length;
    applicant.drop();
    await until(() => (holder.log.match(/session held/g) || []).length > held, 10000, `${n}: not held by ${route}`);
    // Back, and then once more from a second connection, which takes the session over: both
    // must reach the holder, whatever the balance between the servers is then.
    const comeBack = () => new Applicant(holder, { url, origin: ORIGIN, options, protocols: ['quindle.v1', `quindle.resume.${token}`] }).connect();
    const back = await comeBack();
    await back.waitFor(all[2]);
    assert.deepEqual(back.texts, [], `${n}: a new session in the place of the held one`);
    applicant = await comeBack();
    assert.equal((await back.waitClosed(10000)).code, 4409, `${n}: the first connection back was not taken over`);
    await applicant.waitFor(all[2]);
    await typeAnswers(applicant, all.slice(3, -4));
  } else {
    await typeAnswers(applicant, all.slice(0, -4));
  }
  await applicant.waitFor('why do you want to join quindle?');
  await typeAnswers(applicant, all.slice(-4), { last: false });
  await applicant.waitFor(all[all.length - 1]);
  applicant.type('\r');
  const name = await finish(applicant, kind);
  return { name, bytes: appFile(kind, all), dropped };
}

// More connections from one address than the site takes: with the servers counting none behind
// the proxy, nginx refuses the one over its limit, 32, with 429.
async function crowded(url, servers) {
  const options = { servername: NAME, rejectUnauthorized: false, headers: { host: NAME } };
  const tries = await Promise.allSettled(Array.from({ length: 33 }, () =>
    new Applicant(servers[0], { url, origin: ORIGIN, options, protocols: ['quindle.v1'] }).connect()));
  const open = tries.filter((one) => one.status === 'fulfilled').map((one) => one.value);
  const refused = tries.filter((one) => one.status === 'rejected').map((one) => one.reason.status || one.reason.message);
  for (const applicant of open) applicant.close(1000);
  assert.deepEqual({ open: open.length, refused }, { open: 32, refused: [429] }, 'connections from one address through the proxy');
  await until(() => servers.every((server) => childrenOf(server.child.pid).length === 0), 15000, 'the crowd\'s programs did not end');
}

(async () => {
  for (const [what, command] of [['nginx', 'nginx'], ['openssl', 'openssl']]) {
    if (spawnSync('sh', ['-c', `command -v ${command}`]).status !== 0) {
      console.log(`SKIP: no ${what} (tools/install-deps.sh load installs it)`);
      process.exitCode = 77;
      return;
    }
  }
  const servers = [];
  for (const route of ['one', 'two']) {
    const server = await startServer(['--inbox', inbox, '--program', program, '--trust-proxy', '--origin', ORIGIN,
      '--route', route, '--max-per-address', String(APPLICANTS)]);
    server.route = route;
    children.add({ name: `server ${route}`, child: server.child, get log() { return server.log; }, done: server.done });
    servers.push(server);
  }
  const [httpPort, httpsPort] = [await freePort(), await freePort()];
  const site = block(page, 'nginx', '# quindle-apply-web on two servers');
  startNginx(children.run, path.join(work, 'nginx'), site, {
    httpPort, httpsPort, servers: { '127.0.0.1:8081': `127.0.0.1:${servers[0].port}`, '127.0.0.1:8082': `127.0.0.1:${servers[1].port}` },
  });
  await listening(httpsPort);
  const url = `wss://127.0.0.1:${httpsPort}/tty`;

  const results = await Promise.all(Array.from({ length: APPLICANTS }, (_, n) => apply(n, url, servers)));
  const names = results.map((result) => result.name);
  assert.equal(new Set(names).size, APPLICANTS, `two applicants under one name: ${names.sort()}`);
  for (const { name, bytes } of results) {
    assert.ok(fs.readFileSync(path.join(inbox, name)).equals(bytes), `${name} is not its applicant's whole file`);
  }
  assert.deepEqual(fs.readdirSync(inbox).sort(), [...names].sort(), 'other files in the inbox');
  const started = servers.map((server) => (server.log.match(/session started/g) || []).length);
  assert.ok(started.every((count) => count >= 3) && started[0] + started[1] === APPLICANTS, `sessions per server: ${started}`);
  const resumed = servers.map((server) => (server.log.match(/session resumed\n/g) || []).length);
  const takenOver = servers.map((server) => (server.log.match(/taken over from its other connection/g) || []).length);
  assert.deepEqual(takenOver, resumed, 'a takeover for each resume, on its server');
  assert.equal(resumed[0] + resumed[1], DROPPED.size, `resumes per server: ${resumed}`);
  // Sessions held on both servers, so that a resume sent to any server but its own would show.
  assert.ok(resumed.every((count) => count >= 1), `resumes per server: ${resumed}`);
  await crowded(url, servers);
  for (const server of servers) {
    assert.doesNotMatch(server.log, /resume refused/, `a resume refused by ${server.route}`);
    assert.equal((await server.stop()).code, 0);
  }
  console.log(`PASS (sessions on the two servers: ${started.join(' and ')}; resumed: ${resumed.join(' and ')})`);
})().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  children.report();
  process.exitCode = 1;
}).finally(async () => {
  await children.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

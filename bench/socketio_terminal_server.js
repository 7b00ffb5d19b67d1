'use strict';
// make bench's yardstick, never shipped: a plain socket.io terminal server, the way such servers
// are commonly written (socket.io over its WebSocket transport, its defaults, one node-pty
// terminal per connection, its output emitted as it comes and the keys written as they come),
// serving the same program at the same 80x25. It prints its port on stdout.
//
//   node socketio_terminal_server.js PROGRAM INBOX
const http = require('node:http');
const path = require('node:path');
const { createRequire } = require('node:module');

const webRequire = createRequire(path.join(__dirname, '..', 'web', 'package.json'));
const { Server } = webRequire('socket.io');
const pty = webRequire('node-pty');

const [program, inbox] = process.argv.slice(2);
const server = http.createServer();
const io = new Server(server, { transports: ['websocket'] });
io.on('connection', (socket) => {
  const term = pty.spawn(program, ['--inbox', inbox, '--idle-timeout', '900'], {
    name: 'xterm-256color',
    cols: 80,
    rows: 25,
    cwd: '/',
    env: { TERM: 'xterm-256color', COLORTERM: 'truecolor', LANG: 'C.UTF-8' },
    encoding: null,
  });
  term.onData((data) => socket.emit('output', data));
  term.onExit(() => socket.disconnect(true));
  socket.on('input', (data) => term.write(data));
  socket.on('disconnect', () => term.kill('SIGHUP'));
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
process.on('SIGTERM', () => process.exit(0));

// The page's terminal: xterm.js at the program's fixed 80x25, its font the largest whole size that
// fits the window; raw bytes both ways over /tty, nothing else.
import { Terminal } from './xterm.mjs';

const COLS = 80;
const ROWS = 25;
const ENDED = 'the session has ended';
const LOST = 'the connection was lost: the session has ended';
const UNREACHABLE = 'this page could not reach the application server';

const term = new Terminal({
  cols: COLS,
  rows: ROWS,
  scrollback: 0,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  fontSize: 16,
  lineHeight: 1,
  letterSpacing: 0,
  customGlyphs: true,
  theme: { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' },
});
const box = document.getElementById('terminal');
const keys = document.getElementById('keys');
const statusText = document.getElementById('status-text');
const again = document.getElementById('again');
term.open(box);

// The whole font size at which the 80x25 cells fit what the window leaves beside the rows
// under the terminal, found by trying sizes (xterm.js measures its cells as each is set).
function fit() {
  const below = keys.offsetHeight + document.getElementById('status').offsetHeight + 32;
  const width = document.documentElement.clientWidth - 16;
  const height = document.documentElement.clientHeight - below;
  const screen = box.querySelector('.xterm-screen');
  const fits = (size) => {
    term.options.fontSize = size;
    const { width: w, height: h } = screen.getBoundingClientRect();
    return w <= width && h <= height;
  };
  let low = 4;
  let high = 96;
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (fits(middle)) low = middle;
    else high = middle - 1;
  }
  fits(low);
}

let socket = null;
const encoder = new TextEncoder();

function send(bytes) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
}

function connect() {
  statusText.textContent = '';
  again.hidden = true;
  term.reset();
  term.options.disableStdin = false;
  const url = new URL('tty', window.location.href);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  const ws = new WebSocket(url);
  ws.binaryType = 'arraybuffer';
  let opened = false;
  ws.onopen = () => {
    opened = true;
  };
  ws.onmessage = (event) => term.write(new Uint8Array(event.data));
  ws.onclose = (event) => {
    if (socket !== ws) return;
    socket = null;
    term.options.disableStdin = true;
    // Refused before any session (the server down, the handshake refused); 1013: the server is
    // full and started nothing, and says so in the reason.
    if (!opened) statusText.textContent = UNREACHABLE;
    else if (event.code === 1013) statusText.textContent = event.reason;
    else statusText.textContent = event.code === 1000 || event.code === 1001 ? ENDED : LOST;
    again.hidden = false;
  };
  socket = ws;
  term.focus();
}

term.onData((data) => send(encoder.encode(data)));
term.onBinary((data) => send(Uint8Array.from(data, (c) => c.charCodeAt(0))));

// The keys a phone's keyboard lacks, as the terminal would send them (the arrows follow the
// cursor keys' mode the program set). They never take the focus, so the keyboard stays open.
const SEQUENCES = {
  escape: () => '\x1b',
  tab: () => '\t',
  enter: () => '\r',
  up: (app) => (app ? '\x1bOA' : '\x1b[A'),
  down: (app) => (app ? '\x1bOB' : '\x1b[B'),
  right: (app) => (app ? '\x1bOC' : '\x1b[C'),
  left: (app) => (app ? '\x1bOD' : '\x1b[D'),
};
for (const button of keys.querySelectorAll('button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (!term.options.disableStdin) send(encoder.encode(SEQUENCES[button.dataset.key](term.modes.applicationCursorKeysMode)));
  });
}
keys.hidden = !(window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0);
// A tap on the terminal gives it the focus, which opens a phone's keyboard.
box.addEventListener('click', () => term.focus());

again.addEventListener('click', connect);
window.addEventListener('resize', fit);
document.fonts.ready.then(fit);
fit();
connect();

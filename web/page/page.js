// The page's terminal: xterm.js at the program's fixed 80x25, its font the largest whole size that
// fits the window; raw bytes both ways over /tty. Over the subprotocol quindle.v1 the server
// gives the session a token first; a connection lost without the page closing it is opened
// again with the token, after 1, 2, 4 … 15 s, and the program carries on where it was.
import { Terminal } from './xterm.mjs';

const COLS = 80;
const ROWS = 25;
const PROTOCOL = 'quindle.v1';
const RESUME = 'quindle.resume.';
// Where the token is kept: this tab's own storage, gone with the tab, never in the address.
const TOKEN_KEY = 'quindle-apply.resume';
const ENDED = 'the session has ended';
const LOST = 'the connection was lost: the session has ended';
const LOST_TOO_LONG = 'the connection was lost for too long: the session has ended';
const TAKEN_OVER = 'the session went on in another window';
const RECONNECTING = 'reconnecting…';
// The program's own close codes (besides 1000 and the busy 1013) and the resume protocol's.
const SESSION_ENDED = 4404;
const SESSION_TAKEN_OVER = 4409;
const COMING_BACK = 4001;
const BUSY = 1013;
const BACK_OFF_MS = [1000, 2000, 4000, 8000, 15000];
// A page that cannot reach the server this long gives up.
const GIVE_UP_MS = 10 * 60 * 1000;
// Below this font size a phone held upright is told to turn sideways.
const SMALL_FONT = 10;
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
const main = document.querySelector('main');
const box = document.getElementById('terminal');
const keys = document.getElementById('keys');
const notice = document.getElementById('notice');
const turn = document.getElementById('turn');
const status = document.getElementById('status');
const statusText = document.getElementById('status-text');
const again = document.getElementById('again');
term.open(box);
const touchScreen = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

// The whole font size at which the 80x25 cells fit what the window leaves beside the rest of the
// page, found by trying sizes (xterm.js measures its cells as each is set). A phone held upright,
// where that size is too small to read well, is told to turn sideways.
function fit() {
  const portrait = window.matchMedia('(orientation: portrait)').matches;
  turn.hidden = true;
  const size = fitTerminal();
  if (touchScreen && portrait && size < SMALL_FONT) {
    turn.hidden = false;
    fitTerminal();
  }
}

function fitTerminal() {
  const gap = parseFloat(getComputedStyle(main).rowGap) || 0;
  let beside = 16;
  for (const element of main.children) {
    if (element.id === 'screen' || element.tagName === 'NOSCRIPT' || element.hidden) continue;
    beside += element.offsetHeight + gap;
  }
  const width = document.documentElement.clientWidth - 16;
  const height = document.documentElement.clientHeight - beside;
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
  return low;
}

let socket = null;
let token = sessionStorage.getItem(TOKEN_KEY);
let retry = { timer: null, attempt: 0, since: 0 };
const encoder = new TextEncoder();

function send(bytes) {
  if (socket && socket.readyState === WebSocket.OPEN && !term.options.disableStdin) socket.send(bytes);
}

// The line under the terminal, there only when it says something, so that a phone held sideways
// gives the terminal all the height it can.
function say(text, offerAgain) {
  statusText.textContent = text;
  again.hidden = !offerAgain;
  status.hidden = !text && !offerAgain;
}

function showNotice(text) {
  notice.textContent = text;
  notice.hidden = text === '';
}

function keepToken(value) {
  token = value;
  if (value) sessionStorage.setItem(TOKEN_KEY, value);
  else sessionStorage.removeItem(TOKEN_KEY);
}

// A socket to /tty: a new session, or the one the token names.
function open(resumeWith) {
  const url = new URL('tty', window.location.href);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  const ws = new WebSocket(url, resumeWith ? [PROTOCOL, RESUME + resumeWith] : [PROTOCOL]);
  ws.binaryType = 'arraybuffer';
  ws.opened = false;
  ws.resuming = Boolean(resumeWith);
  ws.onopen = () => {
    ws.opened = true;
  };
  ws.onmessage = (event) => {
    if (socket === ws && ws.resuming) back(ws);
    if (typeof event.data !== 'string') return term.write(new Uint8Array(event.data));
    try {
      const { resume } = JSON.parse(event.data);
      if (typeof resume === 'string') keepToken(resume);
    } catch {
      // a text the page does not know
    }
  };
  ws.onclose = (event) => closed(ws, event);
  socket = ws;
}

// A new session from the start.
function connect() {
  keepToken(null);
  say('', false);
  showNotice('');
  keys.hidden = !touchScreen;
  term.reset();
  term.options.disableStdin = false;
  open(null);
  fit();
  term.focus();
}

function closed(ws, event) {
  if (socket !== ws) return;
  socket = null;
  term.options.disableStdin = true;
  // Dropped, not closed by the server: opened again while the session may still be held.
  const dropped = event.code === 1006;
  if (dropped && token && (retry.since === 0 || Date.now() - retry.since < GIVE_UP_MS)) return reconnect();
  let text;
  // Refused before any session (the server down, the handshake refused); 1013: the server is
  // full and started nothing, and says so in the reason.
  if (!ws.opened && !retry.since) text = UNREACHABLE;
  else if (event.code === BUSY) text = event.reason;
  else if (event.code === SESSION_ENDED) text = retry.since ? LOST_TOO_LONG : ENDED;
  else if (event.code === SESSION_TAKEN_OVER) text = TAKEN_OVER;
  else text = event.code === 1000 || event.code === 1001 ? ENDED : LOST;
  ended(text, event.code === BUSY);
}

// The session taken back: its first message has come (a socket that opens only to be told the
// session has ended gets none).
function back(ws) {
  ws.resuming = false;
  retry = { timer: null, attempt: 0, since: 0 };
  showNotice('');
  term.options.disableStdin = false;
}

function reconnect() {
  if (retry.since === 0) retry.since = Date.now();
  showNotice(RECONNECTING);
  const delay = BACK_OFF_MS[Math.min(retry.attempt, BACK_OFF_MS.length - 1)];
  retry.attempt += 1;
  retry.timer = setTimeout(() => {
    retry.timer = null;
    open(token);
  }, delay);
}

// The session is over: what the page says, the keys gone, the cursor too; a refusal is said
// over the terminal, which shows nothing.
function ended(text, refused) {
  keepToken(null);
  retry = { timer: null, attempt: 0, since: 0 };
  showNotice(refused ? text : '');
  say(refused ? '' : text, true);
  keys.hidden = true;
  term.write('\x1b[?25l');
  term.blur();
  fit();
}

// Back in view or on the network again: a wait for the next try is cut short.
function tryNow() {
  if (retry.timer === null || !token) return;
  clearTimeout(retry.timer);
  retry.timer = null;
  open(token);
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') tryNow();
});
window.addEventListener('online', tryNow);
// Off the network the socket may look open for minutes: it is given up at once, the server told
// (if the words still reach it) to hold the session, and tried again as it would be if dropped.
window.addEventListener('offline', () => {
  const ws = socket;
  if (!ws || !token || ws.readyState !== WebSocket.OPEN) return;
  socket = null;
  ws.close(COMING_BACK, 'offline');
  term.options.disableStdin = true;
  reconnect();
});

// Leaving the page on purpose ends the session at once, its partial kept, as closing the tab
// does.
window.addEventListener('pagehide', () => {
  clearTimeout(retry.timer);
  const ws = socket;
  keepToken(null);
  socket = null;
  if (ws) ws.close(1000);
});
window.addEventListener('pageshow', (event) => {
  if (event.persisted) ended(ENDED, false);
});

term.onData((data) => send(encoder.encode(data)));
term.onBinary((data) => send(Uint8Array.from(data, (c) => c.charCodeAt(0))));

// The keys a phone's keyboard lacks, as the terminal would send them (the arrows follow the
// cursor keys' mode the program set). They never take the focus, so the keyboard stays open.
const SEQUENCES = {
  escape: () => '\x1b',
  tab: () => '\t',
  enter: () => '\r',
  backspace: () => '\x7f',
  up: (app) => (app ? '\x1bOA' : '\x1b[A'),
  down: (app) => (app ? '\x1bOB' : '\x1b[B'),
  right: (app) => (app ? '\x1bOC' : '\x1b[C'),
  left: (app) => (app ? '\x1bOD' : '\x1b[D'),
};
for (const button of keys.querySelectorAll('button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => send(encoder.encode(SEQUENCES[button.dataset.key](term.modes.applicationCursorKeysMode))));
}
keys.hidden = !touchScreen;
// A tap on the terminal gives it the focus, which opens a phone's keyboard.
box.addEventListener('click', () => {
  if (!term.options.disableStdin) term.focus();
});

again.addEventListener('click', connect);
window.addEventListener('resize', fit);
document.fonts.ready.then(fit);
fit();
// A tab that was discarded while its session was held comes back to it.
if (token) {
  term.options.disableStdin = true;
  showNotice(RECONNECTING);
  open(token);
  term.focus();
} else {
  connect();
}

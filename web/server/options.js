'use strict';
// The command line, read whole before anything listens: a mistake is one line on stderr and
// status 2, an inbox or program that cannot be used one line and status 1.
const fs = require('node:fs');
const path = require('node:path');

const NAME = 'quindle-apply-web';

const HELP = `usage: ${NAME} [--listen HOST:PORT] --inbox DIR [--program PATH] [--idle-timeout SECONDS]
         [--max-sessions N] [--max-per-address N] [--max-connections N]
         [--max-connections-per-address N] [--resume-window SECONDS] [--route NAME] [--title TEXT]
         [--trust-proxy] [--origin URL]...
       ${NAME} --help | --version

Serves the application form of the art group quindle in a web page: each browser gets its own
pseudo-terminal (80x25) running quindle-apply --inbox DIR --idle-timeout SECONDS, as an SSH
ForceCommand would, and every application lands in DIR.

options:
  --listen HOST:PORT      where to listen (default 127.0.0.1:8080; port 0 takes a free one)
  --inbox DIR             the program's inbox, checked before listening
  --program PATH          the program (default: quindle-apply beside this server, else on PATH)
  --idle-timeout SECONDS  passed on: no key for that long ends a session (default 900)
  --max-sessions N        applicants at once (default 50)
  --max-per-address N     applicants at once from one address (default 3)
  --max-connections N     connections open at once, sessions and page requests (default 1024;
                          at least --max-sessions + 4)
  --max-connections-per-address N
                          connections open at once from one address (default 32; at least
                          --max-per-address + 4; not counted with --trust-proxy, where the
                          proxy's own limit counts them)
  --resume-window SECONDS how long a session whose connection dropped is held for the page to
                          come back to (default 120; 0: never, it ends at once)
  --route NAME            this server's name among several behind one proxy, put before its
                          resume tokens (NAME.TOKEN) for the proxy to send each back to it
  --title TEXT            the line above the terminal naming the form, and the page's title
                          (default "apply to quindle")
  --trust-proxy           take the address from the last X-Forwarded-For entry (behind a proxy)
  --origin URL            the page's public origin, as the browser sees it (https://host); may
                          be given more than once; without it the Origin must match the Host,
                          and on a loopback address be a loopback name
  --help                  show this text
  --version               show the version
`;

class UsageError extends Error {}
class SetupError extends Error {}

function wholeNumber(option, text, low, high) {
  if (!/^[0-9]+$/.test(text) || Number(text) < low || Number(text) > high) {
    throw new UsageError(`${option} needs a whole number from ${low} to ${high}, not '${text}'`);
  }
  return Number(text);
}

function listenAddress(text) {
  const match = /^(?:\[([0-9a-fA-F:.]+)\]|([^:[\]]+)):([0-9]+)$/.exec(text);
  if (!match) throw new UsageError(`--listen needs HOST:PORT, not '${text}'`);
  return { host: match[1] || match[2], port: wholeNumber("--listen's port", match[3], 0, 65535) };
}

function origin(text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    url = null;
  }
  if (!url || !['http:', 'https:'].includes(url.protocol) || url.origin !== text.replace(/\/$/, '')) {
    throw new UsageError(`--origin needs a scheme and host such as https://apply.example.org, not '${text}'`);
  }
  return url.origin;
}

// Letters, digits and dashes, as a token in the subprotocol header carries them.
function routeName(text) {
  if (!/^[A-Za-z0-9-]{1,32}$/.test(text)) throw new UsageError(`--route needs 1 to 32 letters, digits or dashes, not '${text.slice(0, 40)}'`);
  return text;
}

// A line of text of at most 100 characters, no control characters.
function title(text) {
  if (text.length === 0 || text.length > 100 || /[\x00-\x1f\x7f]/.test(text)) {
    const shown = text.slice(0, 40).replace(/[\x00-\x1f\x7f]/g, '?');
    throw new UsageError(`--title needs a line of 1 to 100 characters, not '${shown}'`);
  }
  return text;
}

// The words of the system's error, as the program itself names them.
const REASONS = {
  ENOENT: 'No such file or directory',
  ENOTDIR: 'Not a directory',
  EACCES: 'Permission denied',
  EPERM: 'Operation not permitted',
  EROFS: 'Read-only file system',
};
const reason = (error) => REASONS[error.code] || error.code || String(error);

function checkInbox(dir) {
  const absolute = path.resolve(dir);
  try {
    if (!fs.statSync(absolute).isDirectory()) throw Object.assign(new Error(), { code: 'ENOTDIR' });
    fs.accessSync(absolute, fs.constants.W_OK | fs.constants.X_OK);
  } catch (error) {
    throw new SetupError(`cannot save into the inbox ${dir}: ${reason(error)}`);
  }
  return absolute;
}

function executable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// The program beside this server (as it was started, then as it is installed), else on PATH.
function findProgram(given, scriptPath) {
  if (given !== undefined) {
    const absolute = path.resolve(given);
    if (!executable(absolute)) throw new SetupError(`cannot run the program ${given}: not an executable file`);
    return absolute;
  }
  const places = [path.dirname(scriptPath), path.dirname(fs.realpathSync(scriptPath))];
  for (const dir of (process.env.PATH || '').split(':')) if (dir) places.push(dir);
  for (const dir of places) {
    const candidate = path.resolve(dir, 'quindle-apply');
    if (executable(candidate)) return candidate;
  }
  throw new SetupError('no quindle-apply beside this server nor on PATH; give --program PATH');
}

// argv without node and the script. Returns { help } or { version } or the settings.
function parseOptions(argv) {
  const settings = {
    listen: { host: '127.0.0.1', port: 8080 },
    inbox: undefined,
    program: undefined,
    idleTimeout: 900,
    maxSessions: 50,
    maxPerAddress: 3,
    resumeWindow: 120,
    title: 'apply to quindle',
    route: '',
    maxConnections: 1024,
    maxConnectionsPerAddress: 32,
    trustProxy: false,
    origins: [],
  };
  const takesValue = new Set(['--listen', '--inbox', '--program', '--idle-timeout', '--max-sessions', '--resume-window', '--route', '--title',
    '--max-per-address', '--max-connections', '--max-connections-per-address', '--origin']);
  for (let i = 0; i < argv.length; i++) {
    let option = argv[i];
    let value;
    const equals = option.indexOf('=');
    if (option.startsWith('--') && equals > 0) {
      value = option.slice(equals + 1);
      option = option.slice(0, equals);
    }
    if (option === '--help' || option === '--version' || option === '--trust-proxy') {
      if (value !== undefined) throw new UsageError(`${option} takes no value`);
      if (option === '--help') return { help: true };
      if (option === '--version') return { version: true };
      settings.trustProxy = true;
      continue;
    }
    if (!takesValue.has(option)) {
      throw new UsageError(option.startsWith('-') ? `unknown option '${option}'` : `stray argument '${option}'`);
    }
    if (value === undefined) {
      if (i + 1 >= argv.length) throw new UsageError(`${option} needs a value`);
      value = argv[++i];
    }
    switch (option) {
      case '--listen': settings.listen = listenAddress(value); break;
      case '--inbox': settings.inbox = value; break;
      case '--program': settings.program = value; break;
      case '--idle-timeout': settings.idleTimeout = wholeNumber(option, value, 1, 1000000); break;
      case '--max-sessions': settings.maxSessions = wholeNumber(option, value, 1, 100000); break;
      case '--max-per-address': settings.maxPerAddress = wholeNumber(option, value, 1, 100000); break;
      case '--max-connections': settings.maxConnections = wholeNumber(option, value, 1, 1000000); break;
      case '--max-connections-per-address': settings.maxConnectionsPerAddress = wholeNumber(option, value, 1, 1000000); break;
      case '--resume-window': settings.resumeWindow = wholeNumber(option, value, 0, 86400); break;
      case '--route': settings.route = routeName(value); break;
      case '--title': settings.title = title(value); break;
      case '--origin': settings.origins.push(origin(value)); break;
    }
  }
  // Room beside the sessions for the page's own requests (the page, its assets, the icon).
  settings.maxConnections = Math.max(settings.maxConnections, settings.maxSessions + 4);
  settings.maxConnectionsPerAddress = Math.max(settings.maxConnectionsPerAddress, settings.maxPerAddress + 4);
  if (settings.inbox === undefined) throw new UsageError('--inbox DIR is needed');
  return settings;
}

module.exports = { NAME, HELP, UsageError, SetupError, parseOptions, checkInbox, findProgram };

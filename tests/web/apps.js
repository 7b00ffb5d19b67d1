'use strict';
// Applicants who fill in the form over a WebSocket, shared by the load test and the bench: each
// one's own answers, typed field by field, and the bytes its file must hold (as
// tests/e2e/app_files.sh spells them).
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { KEYS } = require('./lib');

const APP_FILES = path.resolve(__dirname, '..', 'e2e', 'app_files.sh');
const ITEMS = { artist: 1, coder: 2, distro: 3 };
const FIRST_QUESTION = { artist: 'handle -', coder: 'handle -', distro: 'bbs name -' };

function appFile(kind, answers) {
  const run = spawnSync('bash', ['-c', 'source "$0"; app_file "$@"', APP_FILES, kind, ...answers]);
  assert.equal(run.status, 0, run.stderr.toString());
  return run.stdout;
}

// Applicant n's answers, every one its own, in the order asked; the four reason lines last.
function answers(n, kind, abbr) {
  const nn = String(n).padStart(2, '0');
  const form = kind === 'distro'
    ? [`bbs ${nn}`, `sysop ${nn}`, `real ${nn}`, String(30 + n), `555-03${nn}`, `555-04${nn}`]
    : [`handle ${nn}`, `name ${nn}`, String(10 + n), `01-02-${nn}`, abbr, `555-01${nn}`, `555-02${nn}`, String(n),
      String(n + 1), `ansi é ${nn}`];
  return [...form, `reason é ${nn}`, `more ${nn}`, '', `last ${nn}`];
}

// From the menu into the form of KIND.
async function openForm(applicant, kind) {
  await applicant.waitForHighlight(1);
  for (let item = 2; item <= ITEMS[kind]; item++) {
    applicant.type(KEYS.down);
    await applicant.waitForHighlight(item);
  }
  applicant.type(KEYS.enter);
  await applicant.waitFor(FIRST_QUESTION[kind]);
}

// Types the answers given, each ended by Enter but the last when `last` is false.
async function typeAnswers(applicant, given, { last = true } = {}) {
  for (let i = 0; i < given.length; i++) {
    applicant.type(given[i] + (last || i < given.length - 1 ? KEYS.enter : ''));
  }
}

// The whole form but the last Enter, so that many can send it at the same moment.
async function fillIn(applicant, kind, all) {
  await openForm(applicant, kind);
  await typeAnswers(applicant, all.slice(0, -4));
  await applicant.waitFor('why do you want to join quindle?');
  await typeAnswers(applicant, all.slice(-4), { last: false });
  await applicant.waitFor(all[all.length - 1]);
}

// After the last Enter: the name the screen says, back to the menu, Escape, the session's end.
async function finish(applicant, kind) {
  await applicant.waitFor('app saved as');
  const name = /app saved as (\S+)/.exec(await applicant.screen())[1];
  applicant.type(KEYS.space);
  await applicant.waitForHighlight(ITEMS[kind]);
  applicant.type(KEYS.escape);
  const closed = await applicant.waitClosed();
  assert.deepEqual(closed, { code: 1000, reason: 'the session has ended' });
  return name;
}

module.exports = { appFile, answers, openForm, typeAnswers, fillIn, finish, ITEMS };

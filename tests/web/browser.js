'use strict';
// Shared by the browser tests and the README's picture: Debian's Chromium (found on PATH, or
// CHROMIUM) driven by puppeteer-core, the page's screen read from its DOM rows, and the pixels
// of a screenshot.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { createRequire } = require('node:module');
const { WEB, until, sleep } = require('./lib');

const puppeteer = createRequire(path.join(WEB, 'package.json'))('puppeteer-core');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// Headless, with nothing of its own going to the network; its sandbox only off as root, where
// Chromium refuses to start with it. puppeteer gives it a fresh profile and removes it after.
function launch(executablePath) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--force-color-profile=srgb', '--font-render-hinting=none'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, headless: true, args, pipe: true });
}

// The page's terminal rows as text (the DOM renderer's rows; its spaces may be no-break ones).
async function pageScreen(page) {
  return page.$$eval('.xterm-rows > div', (rows) =>
    rows.map((row) => row.textContent.replace(/\u00a0/g, ' ').replace(/\s+$/, '')).join('\n'));
}

async function waitScreen(page, text, ms = 20000) {
  let last = '';
  await until(async () => (last = await pageScreen(page)).includes(text), ms,
    () => `the page never showed "${text}":\n${last}`);
}

// A PNG as Chromium writes its screenshots (8 bits a channel, RGB or RGBA, not interlaced) into
// { width, height, pixel(x, y) -> 'rrggbb' }.
function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || ![2, 6].includes(body[9])) throw new Error('a PNG of another kind');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += length + 12;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = value & 255;
    }
  }
  const pixel = (x, y) => {
    const i = y * stride + x * channels;
    return [0, 1, 2].map((k) => pixels[i + k].toString(16).padStart(2, '0')).join('');
  };
  return { width, height, pixel };
}

// The screenshot, and the centre pixel of cell (col, row), both from 0.
async function cellPixels(page) {
  const box = await page.$eval('.xterm-screen', (element) => {
    const r = element.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const image = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  const scale = image.width / page.viewport().width;
  return (col, row) => image.pixel(Math.floor((box.x + (col + 0.5) * (box.width / 80)) * scale),
    Math.floor((box.y + (row + 0.5) * (box.height / 25)) * scale));
}

module.exports = { findChromium, launch, pageScreen, waitScreen, cellPixels, decodePng, sleep };

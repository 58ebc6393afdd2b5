// The browser edition's key -> picture latency in the main menu: from the keydown the page sees
// (Down and Up in turn, each held 40 ms) to the first put into the canvas outside the rows the
// bobbing arrow was put in just before, in headless Chromium at the native window's 960 x 720.
//
//   NODE_PATH=tests/web/node_modules node bench/web-latency.js [--presses N] [WEB_BUILD_DIR...]
//
// Each build folder (default build-web) is measured in a browser of its own, N presses
// (default 20), and printed as the median [min-max] in milliseconds.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { serve, launchChromium } = require('../tests/web/harness.js');
const { pageHelpers } = require('../tests/web/page-helpers.js');

const kWaitMs = 60000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// In the page, before its scripts: every canvas put and every keydown, timed.
function recordPutsAndKeys() {
  window.benchPuts = [];
  window.benchKeys = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    put.call(this, image, x, y, ...dirty);
    window.benchPuts.push({ t: performance.now(), top: y, bottom: y + image.height });
  };
  window.addEventListener('keydown', () => window.benchKeys.push(performance.now()), true);
}

// In the page: the milliseconds from the last keydown to the first put outside the rows put in
// the 200 ms before it (the arrow bobbing where it was), or null.
function lastKeyLatency() {
  const pressed = window.benchKeys[window.benchKeys.length - 1];
  const before = window.benchPuts.filter((put) => put.t < pressed && put.t > pressed - 200);
  const top = Math.min(...before.map((put) => put.top));
  const bottom = Math.max(...before.map((put) => put.bottom));
  const moved = window.benchPuts.find((put) => put.t >= pressed && (put.top < top || put.bottom > bottom));
  window.benchPuts = window.benchPuts.filter((put) => put.t > pressed);
  return moved ? moved.t - pressed : null;
}

async function measure(dir, presses) {
  const server = await serve(dir);
  const chromium = await launchChromium({ width: 960, height: 790 });
  try {
    const page = (await chromium.browser.pages())[0];
    await page.evaluateOnNewDocument(recordPutsAndKeys);
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    const menuPng = fs.readFileSync(path.resolve(__dirname, '..', 'content', 'menu.png')).toString('base64');
    await page.evaluate(pageHelpers, { menu: `data:image/png;base64,${menuPng}` });
    const waitFor = (fn) => page.waitForFunction(fn, { timeout: kWaitMs, polling: 100 });
    await waitFor(() => quillCheck.litFraction() > 0.05);
    await page.keyboard.press('KeyN', { delay: 30 });
    await page.keyboard.press('Enter', { delay: 30 });
    await waitFor(() => quillCheck.matchWith('menu') > 0.97 && window.quillSound && quillSound.played > 0);
    await sleep(1000);
    const latencies = [];
    for (let i = 0; i < presses; ++i) {
      // Off the frames' beat, so that the presses fall all over a frame.
      await sleep(300 + Math.random() * 30);
      const key = i % 2 ? 'ArrowUp' : 'ArrowDown';
      await page.keyboard.down(key);
      await sleep(40);
      await page.keyboard.up(key);
      await sleep(300);
      latencies.push(await page.evaluate(lastKeyLatency));
    }
    return latencies;
  } finally {
    await chromium.close();
    server.close();
  }
}

async function main() {
  const argv = process.argv.slice(2);
  let presses = 20;
  const dirs = [];
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--presses') presses = Number(argv[++i]);
    else dirs.push(path.resolve(argv[i]));
  }
  if (!dirs.length) dirs.push(path.resolve(__dirname, '..', 'build-web'));
  for (const dir of dirs) {
    const latencies = await measure(dir, presses);
    const seen = latencies.filter((ms) => ms !== null).sort((a, b) => a - b);
    if (!seen.length) throw new Error(`${dir}: no press moved the menu's arrow`);
    const median = seen.length % 2 ? seen[(seen.length - 1) / 2] : (seen[seen.length / 2 - 1] + seen[seen.length / 2]) / 2;
    console.log(`${path.basename(dir)}: key -> picture ${median.toFixed(1)} ms [${seen[0].toFixed(1)}-` +
                `${seen[seen.length - 1].toFixed(1)}] over ${seen.length} presses` +
                (seen.length < latencies.length ? ` (${latencies.length - seen.length} not seen)` : ''));
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

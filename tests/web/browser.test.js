// The browser edition in a real browser: headless Chromium driven by puppeteer-core, against the
// page served from the web build folder by a server of this test on a free port of localhost.
//
//   node browser.test.js WEB_BUILD_DIR QUILL_REPLAY CONTENT_DIR [--screenshot FILE]
//
// One reader's visit: the title fades in, the dialogue answered with keys, the menu picture,
// Down moving the arrow, an article opened with Enter and a page turned with its meters moving,
// the greetings opened with the mouse and their meters moving, Esc to the farewell; the sound
// running after the first key. The page's trace is compared with quill-replay's for the same
// inputs, from the start to the menu and for the farewell. A second page, served without
// Music.mod, runs as quill-replay does without it; a third is stopped by its Break button, with
// the status Ctrl-Break gives quill-replay; a fourth plays the module that once crashed libxmp
// (tests/fixtures/modules/crash-2108.mod) to the farewell. Every wait is for a condition.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launchChromium } = require('./harness.js');
const { pageHelpers } = require('./page-helpers.js');

const [webDir, quillReplay, contentDir] = process.argv.slice(2, 5);
const screenshotAt = process.argv.indexOf('--screenshot');
const screenshotFile = screenshotAt > 0 ? process.argv[screenshotAt + 1] : null;
const kWaitMs = 60000;
const kCrashModule = path.join(__dirname, '..', 'fixtures', 'modules', 'crash-2108.mod');

// Runs quill-replay on a script of this folder; its exit status (a run may end with an error).
function replay(script, ...options) {
  const run = spawnSync(quillReplay, [path.join(__dirname, script), ...options]);
  if (run.error) throw run.error;
  return run.status;
}

// quill-replay's trace for the same inputs.
function nativeTrace() {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-web-native-'));
  assert.equal(replay('startup-farewell.replay', '--out', out), 0);
  return fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trim().split('\n');
}

// A trace line without its time.
const untimed = (line) => { const record = JSON.parse(line); delete record.t; return JSON.stringify(record); };
const isOp = (line, op, args) => { const r = JSON.parse(line); return r.op === op && (!args || JSON.stringify(r.args) === JSON.stringify(args)); };
// From the start to the menu picture, and from the menu's Esc to the end.
function startup(lines) {
  const end = lines.findIndex((line) => isOp(line, 'showImage', ['menuPicture']));
  assert.ok(end > 0, 'the trace reaches the menu picture');
  return lines.slice(0, end + 1).map(untimed);
}
function farewell(lines) {
  let from = -1;
  lines.forEach((line, i) => { const r = JSON.parse(line); if (r.op === 'readKeyCode' && r.result === 27) from = i; });
  assert.ok(from > 0, 'the trace has the Esc that ends the menu');
  return lines.slice(from).map(untimed);
}

async function visit(browser, origin) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${origin}/index.html?trace`);
  await page.evaluate(pageHelpers);
  const waitFor = (fn, ...args) => page.waitForFunction(fn, { timeout: kWaitMs, polling: 100 }, ...args);
  const traceHas = (text) => waitFor((t) => (window.quillTrace || []).some((line) => line.includes(t)), text);
  const key = (name) => page.keyboard.press(name, { delay: 30 });

  // The title fades in: its cells dark at first, then as quill-replay shows them.
  await waitFor(() => window.quillTrace && window.quillTrace.some((l) => l.includes('"fadePalette", "args": ["in"]')));
  const early = await page.evaluate(() => quillCheck.matchWith('/reference/title.png'));
  await waitFor(() => quillCheck.matchWith('/reference/title.png') > 0.97);
  assert.ok(early < 0.9, `the title fades in (match ${early} at its start)`);

  // The dialogue, answered with keys; the first key starts the sound.
  await traceHas('Are you using a PC Speaker? Y/N?');
  await key('KeyN');
  await key('Enter');
  await traceHas('"showImage", "args": ["menuPicture"]');
  await waitFor(() => window.quillSound && window.quillSound.played > 0);

  // The menu: its picture, the arrow at the first button; Down moves it to the second.
  await waitFor(() => quillCheck.matchWith('/reference/menu.png') > 0.97);
  await waitFor(() => quillCheck.arrowAt(1) && !quillCheck.arrowAt(2));
  await key('ArrowDown');
  await waitFor(() => quillCheck.arrowAt(2) && !quillCheck.arrowAt(1));
  await waitFor(() => window.quillSound.rms > 0.001);

  // An article: Enter opens the second section, Down turns its page; its meters move.
  await key('Enter');
  await traceHas('"drawArticlePage", "args": [2, 1]');
  await key('ArrowDown');
  await traceHas('"drawArticlePage", "args": [2, 2]');
  await waitFor(() => quillCheck.metersMove());
  if (screenshotFile) await page.screenshot({ path: screenshotFile });
  await key('Escape');
  await waitFor(() => quillCheck.matchWith('/reference/menu.png') > 0.97);

  // The greetings, by mouse on the tenth button; their meters move; Esc back to the menu.
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.move(box.x + box.width * 250.5 / 320, box.y + box.height * 189.5 / 200);
  // The button is held until the menu has read it pressed, as a hand holds it.
  await page.mouse.down();
  await traceHas('"result": [3, 1, 500, 189]');
  await page.mouse.up();
  await traceHas('"openSection", "args": [10]');
  await waitFor(() => quillCheck.metersMove());
  await key('Escape');
  await waitFor(() => quillCheck.matchWith('/reference/menu.png') > 0.97);

  // Esc: the farewell, then the end, the last screen kept and the line on how to start again.
  const traceBeforeEsc = await page.evaluate(() => window.quillTrace.length);
  await key('Escape');
  await waitFor(() => window.quillEnded !== undefined);
  const ending = await page.evaluate(() => ({ status: window.quillEnded, line: document.getElementById('status').textContent,
                                              lit: quillCheck.litFraction(), trace: window.quillTrace }));
  assert.match(ending.line, /Reload the page/);
  assert.ok(ending.lit > 0.01, 'the farewell stays on the screen');
  assert.ok(ending.trace.length > traceBeforeEsc);
  const sound = await page.evaluate(() => window.quillSound);
  // The worklet plays 128 frames a quantum; a busy machine may starve the page now and then,
  // but the sound runs ahead far enough that it all but never runs short: one quantum in 50
  // short is a broken-up sound, which a fault in the feeding shows as most of them short.
  const quanta = sound.played / 128;
  assert.ok(sound.underruns <= quanta / 50, `the sound ran short in ${sound.underruns} of ${Math.round(quanta)} quanta`);
  assert.deepEqual(errors, []);
  await page.close();
  return ending;
}

// The page without Music.mod ends as the desktop does without it.
async function visitWithoutMusic(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/index.html?trace`);
  await page.waitForFunction(() => (window.quillTrace || []).some((l) => l.includes('Y/N?')), { timeout: kWaitMs });
  await page.keyboard.press('KeyN');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.quillEnded !== undefined, { timeout: kWaitMs });
  const result = await page.evaluate(() => ({ status: window.quillEnded, trace: window.quillTrace }));
  await page.close();
  return result;
}

// The page's Break button during the title ends the program as Ctrl-Break does.
async function visitWithBreak(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/index.html?trace`);
  await page.waitForFunction(() => (window.quillTrace || []).some((l) => l.includes('"fadePalette", "args": ["in"]')),
                             { timeout: kWaitMs });
  await page.click('#break');
  await page.waitForFunction(() => window.quillEnded !== undefined, { timeout: kWaitMs });
  const status = await page.evaluate(() => window.quillEnded);
  await page.close();
  return status;
}

// The page with the module that once crashed libxmp as Music.mod: the music starts (silence:
// its sample is empty) and plays two seconds, then Esc ends the magazine.
async function visitWithCrashModule(browser, origin) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (/quill:|abort|RuntimeError/i.test(message.text())) problems.push(message.text()); });
  await page.goto(`${origin}/index.html?trace`);
  const waitFor = (fn, ...args) => page.waitForFunction(fn, { timeout: kWaitMs, polling: 100 }, ...args);
  await waitFor(() => (window.quillTrace || []).some((l) => l.includes('Y/N?')));
  await page.keyboard.press('KeyN');
  await page.keyboard.press('Enter');
  await waitFor(() => (window.quillTrace || []).some((l) => l.includes('"showImage", "args": ["menuPicture"]')));
  const startedAt = await page.evaluate(() => window.quillSound ? window.quillSound.played : 0);
  await waitFor((from) => window.quillSound && window.quillSound.played > from + 2 * 44100, startedAt);
  await page.keyboard.press('Escape');
  await waitFor(() => window.quillEnded !== undefined);
  const result = await page.evaluate(() => ({ status: window.quillEnded, trace: window.quillTrace }));
  await page.close();
  return { ...result, problems };
}

// quill-replay's run of the farewell script with this module (none: without Music.mod).
function nativeTraceWithModule(module) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-web-module-'));
  fs.copyFileSync(path.join(webDir, 'QUILLDAT.DAT'), path.join(data, 'QUILLDAT.DAT'));
  if (module) fs.copyFileSync(module, path.join(data, 'Music.mod'));
  const out = path.join(data, 'out');
  const status = replay('startup-farewell.replay', '--out', out, '--data', data);
  return { status, trace: fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trim().split('\n') };
}

async function main() {
  for (const file of ['index.html', 'quill.js', 'quill.wasm', 'QUILLDAT.DAT', 'Music.mod']) {
    assert.ok(fs.existsSync(path.join(webDir, file)), `no ${file} in ${webDir}: the web build failed or was not made (scripts/dev.sh web)`);
  }
  const native = nativeTrace();
  const reference = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-web-reference-'));
  const breakStatus = replay('title.replay', '--out', reference, '--no-trace');
  assert.ok(fs.existsSync(path.join(reference, 'title.png')), 'quill-replay snapped the title');
  const files = { 'reference/title.png': path.join(reference, 'title.png'), 'reference/menu.png': path.join(contentDir, 'menu.png') };
  const full = await serve(webDir, files);
  const noMusic = await serve(webDir, files, ['Music.mod']);
  const crashModule = await serve(webDir, { ...files, 'Music.mod': kCrashModule });
  const chromium = await launchChromium();
  const browser = chromium.browser;
  const results = [];
  const check = async (name, run) => {
    try {
      await run();
      results.push(true);
      console.log(`ok: ${name}`);
    } catch (error) {
      results.push(false);
      console.log(`FAILED: ${name}\n  ${error.stack || error}`);
    }
  };
  try {
    let ending = null;
    await check('a visit: title, dialogue, menu, article, greetings, farewell, sound', async () => {
      ending = await visit(browser, `http://127.0.0.1:${full.address().port}`);
    });
    await check('the trace as the native edition has it, start-up to menu and farewell', async () => {
      assert.ok(ending, 'the visit ended');
      assert.deepEqual(startup(ending.trace), startup(native));
      assert.deepEqual(farewell(ending.trace), farewell(native));
    });
    await check('without Music.mod, as the native edition without it', async () => {
      const web = await visitWithoutMusic(browser, `http://127.0.0.1:${noMusic.address().port}`);
      const desktop = nativeTraceWithModule(null);
      assert.equal(web.status, desktop.status);
      assert.deepEqual(web.trace.map(untimed), desktop.trace.map(untimed));
    });
    await check('the Break button ends the program as Ctrl-Break does', async () => {
      assert.equal(await visitWithBreak(browser, `http://127.0.0.1:${full.address().port}`), breakStatus);
    });
    await check('the module that once crashed libxmp plays to the farewell, as in the native edition', async () => {
      const web = await visitWithCrashModule(browser, `http://127.0.0.1:${crashModule.address().port}`);
      const desktop = nativeTraceWithModule(kCrashModule);
      assert.deepEqual(web.problems, []);
      assert.equal(desktop.status, 0);
      assert.equal(web.status, 0);
      assert.ok(web.trace.some((line) => isOp(line, 'driverPlay')), 'the page started the music');
      assert.deepEqual(startup(web.trace), startup(desktop.trace));
      assert.deepEqual(farewell(web.trace), farewell(desktop.trace));
    });
  } finally {
    await chromium.close();
    full.close();
    noMusic.close();
    crashModule.close();
  }
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

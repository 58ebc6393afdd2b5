// The browser edition in real browsers: headless Chromium and Firefox driven by puppeteer-core,
// against the page served from the web build folder by a server of this test on a free port of
// localhost, and against the one-file edition (quill.html) opened from file://.
//
//   node browser.test.js WEB_BUILD_DIR QUILL_REPLAY CONTENT_DIR [--screenshot FILE] [--only ENGINE]
//
// One reader's visit, in each engine, served and from the file: the title fades in, the dialogue
// answered with keys, the menu picture, Down moving the arrow, an article opened with Enter and a
// page turned with its meters moving, the greetings opened with the mouse and their meters
// moving, Esc to the farewell; the sound running after the first key. The page's trace is
// compared with quill-replay's for the same inputs, from the start to the menu and for the
// farewell. In Chromium besides: a phone's visit by touch alone (the key row, a tap on the
// picture, a swipe) in portrait and landscape; a page served without Music.mod runs as
// quill-replay does without it; the Break button stops the program with the status Ctrl-Break
// gives quill-replay; the served page opened as a file says on the page why it cannot start;
// the module that once crashed libxmp (tests/fixtures/modules/crash-2108.mod) plays to the
// farewell as in the native edition.
// Every wait is for a condition.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launchers } = require('./harness.js');
const { pageHelpers } = require('./page-helpers.js');

const [webDir, quillReplay, contentDir] = process.argv.slice(2, 5);
const screenshotAt = process.argv.indexOf('--screenshot');
const screenshotFile = screenshotAt > 0 ? process.argv[screenshotAt + 1] : null;
const onlyAt = process.argv.indexOf('--only');
const engines = onlyAt > 0 ? [process.argv[onlyAt + 1]] : ['chromium', 'firefox'];
const kWaitMs = 60000;
const kCrashModule = path.join(__dirname, '..', 'fixtures', 'modules', 'crash-2108.mod');

// Runs quill-replay on a script of this folder; its exit status (a run may end with an error).
function replay(script, ...options) {
  const run = spawnSync(quillReplay, [path.join(__dirname, script), ...options]);
  if (run.error) throw run.error;
  return run.status;
}

// The folders the test makes, removed when it ends, however it ends.
const madeFolders = [];
function tempFolder(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  madeFolders.push(folder);
  return folder;
}
process.on('exit', () => { for (const folder of madeFolders) fs.rmSync(folder, { recursive: true, force: true }); });

// quill-replay's trace for the same inputs.
function nativeTrace() {
  const out = tempFolder('quill-web-native-');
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

// A data: address of a PNG file, which pages served and opened from files alike may load.
const dataUrl = (file) => `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`;

async function visit(browser, url, references) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${url}?trace`);
  await page.evaluate(pageHelpers, references);
  const waitFor = (fn, ...args) => page.waitForFunction(fn, { timeout: kWaitMs, polling: 100 }, ...args);
  const traceHas = (text) => waitFor((t) => (window.quillTrace || []).some((line) => line.includes(t)), text);
  const key = (name) => page.keyboard.press(name, { delay: 30 });

  // The title fades in: its cells dark at first, then as quill-replay shows them.
  await waitFor(() => window.quillTrace && window.quillTrace.some((l) => l.includes('"fadePalette", "args": ["in"]')));
  const early = await page.evaluate(() => quillCheck.matchWith('title'));
  await waitFor(() => quillCheck.matchWith('title') > 0.97);
  assert.ok(early < 0.9, `the title fades in (match ${early} at its start)`);

  // The dialogue, answered with keys; the first key starts the sound.
  await traceHas('Are you using a PC Speaker? Y/N?');
  await key('KeyN');
  await key('Enter');
  await traceHas('"showImage", "args": ["menuPicture"]');
  await waitFor(() => window.quillSound && window.quillSound.played > 0);

  // The menu: its picture, the arrow at the first button; Down moves it to the second.
  await waitFor(() => quillCheck.matchWith('menu') > 0.97);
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
  if (screenshotFile && url.endsWith('/index.html')) await page.screenshot({ path: screenshotFile });
  await key('Escape');
  await waitFor(() => quillCheck.matchWith('menu') > 0.97);

  // The greetings, by mouse on the tenth button; their meters move; Esc back to the menu.
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.move(box.x + box.width * 250.5 / 320, box.y + box.height * 189.5 / 200);
  // The button is held until the menu has read it pressed, as a hand holds it.
  await page.mouse.down();
  await traceHas('"result": [3, 1, ');
  const pressedAt = await page.evaluate(() => JSON.parse(window.quillTrace.find((l) => l.includes('"result": [3, 1, '))).result);
  await page.mouse.up();
  // The driver's units: 2 to a pixel across, 1 down; an engine may round the pointer's place.
  assert.ok(Math.abs(pressedAt[2] - 500) <= 2 && Math.abs(pressedAt[3] - 189) <= 1, `the press read at ${pressedAt}`);
  await traceHas('"openSection", "args": [10]');
  await waitFor(() => quillCheck.metersMove());
  await key('Escape');
  await waitFor(() => quillCheck.matchWith('menu') > 0.97);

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

// The page with ?sound=card: the sound questions answered with no key pressed, as a reader
// answers them; the trace up to the menu.
async function visitWithSoundAnswer(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/index.html?sound=card&trace`);
  await page.waitForFunction(() => (window.quillTrace || []).some((l) => l.includes('"showImage", "args": ["menuPicture"]')),
                             { timeout: kWaitMs, polling: 100 });
  const trace = await page.evaluate(() => window.quillTrace.slice());
  await page.close();
  return trace;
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
  const data = tempFolder('quill-web-module-');
  fs.copyFileSync(path.join(webDir, 'QUILLDAT.DAT'), path.join(data, 'QUILLDAT.DAT'));
  if (module) fs.copyFileSync(module, path.join(data, 'Music.mod'));
  const out = path.join(data, 'out');
  const status = replay('startup-farewell.replay', '--out', out, '--data', data);
  return { status, trace: fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trim().split('\n') };
}

// The page's layout at this viewport: the canvas 4:3 and as large as its frame allows, and the
// canvas, the key row and the bar inside the viewport without overlapping.
async function checkLayout(page, viewport) {
  // The canvas is fitted again once the page has seen the new size.
  const fitted = () => {
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const frame = document.getElementById('frame').getBoundingClientRect();
    return Math.abs(canvas.width - Math.floor(Math.min(frame.width, frame.height * 4 / 3))) <= 1;
  };
  await page.waitForFunction(fitted, { timeout: 5000, polling: 50 }).catch(() => {});
  const layout = await page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    return { canvas: box('#screen'), frame: box('#frame'), keys: box('#keys'), bar: box('#bar'),
             keysShown: getComputedStyle(document.getElementById('keys')).display !== 'none' };
  });
  const { canvas, frame, keys, bar } = layout;
  const name = `${viewport.width}x${viewport.height}`;
  assert.ok(layout.keysShown, `${name}: the key row shows`);
  assert.ok(Math.abs(canvas.width * 3 - canvas.height * 4) <= 4, `${name}: the canvas is 4:3 (${canvas.width}x${canvas.height})`);
  const fits = Math.floor(Math.min(frame.width, frame.height * 4 / 3));
  assert.ok(Math.abs(canvas.width - fits) <= 1, `${name}: the canvas (${canvas.width} wide) fills its frame (${fits})`);
  assert.ok(canvas.width >= viewport.width * 0.6 || canvas.height >= viewport.height * 0.6, `${name}: the picture is large`);
  const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= viewport.width + 0.5 && b.bottom <= viewport.height + 0.5;
  const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
  for (const [part, b] of Object.entries({ canvas, keys, bar })) assert.ok(inside(b), `${name}: the ${part} is inside the viewport`);
  assert.ok(apart(canvas, keys) && apart(canvas, bar) && apart(keys, bar), `${name}: canvas, keys and bar do not overlap`);
}

// A phone's visit by touch alone: the key row answers the dialogue, a tap on the menu picture
// opens a section, a swipe up turns its page and a swipe down turns it back, Next types a key the
// menu passes over, Esc leaves; the sound starts with the first touch.
async function touchVisit(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const portrait = { width: 390, height: 844, hasTouch: true, isMobile: true };
  await page.setViewport(portrait);
  await page.goto(`${url}?trace`);
  const waitFor = (fn, ...args) => page.waitForFunction(fn, { timeout: kWaitMs, polling: 100 }, ...args);
  const traceCount = (text) => page.evaluate((t) => (window.quillTrace || []).filter((line) => line.includes(t)).length, text);
  const traceHas = (text, count = 1) =>
    waitFor((t, n) => (window.quillTrace || []).filter((line) => line.includes(t)).length >= n, text, count);
  const tapKey = async (code) => {
    const box = await (await page.$(`#keys button[data-code="${code}"]`)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  };
  const canvasPoint = async (x, y) => {
    const box = await (await page.$('#screen')).boundingBox();
    return { x: box.x + box.width * x / 320, y: box.y + box.height * y / 200 };
  };
  const swipe = async (fromY, toY) => {
    const from = await canvasPoint(160, fromY);
    const to = await canvasPoint(160, toY);
    await page.touchscreen.touchStart(from.x, from.y);
    await page.touchscreen.touchMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    await page.touchscreen.touchMove(to.x, to.y);
    await page.touchscreen.touchEnd();
  };

  await checkLayout(page, portrait);
  await traceHas('Are you using a PC Speaker? Y/N?');
  await tapKey('KeyN');
  await tapKey('Enter');
  await traceHas('"showImage", "args": ["menuPicture"]');
  await waitFor(() => window.quillSound && window.quillSound.played > 0);

  // Next is Right, which the menu reads and passes over.
  await tapKey('ArrowRight');
  await traceHas('"readKeyCode", "args": [], "result": 333');
  // The second button, tapped: the tap's press is released at once, before the menu reads it.
  const button = await canvasPoint(250.5, 29.5);
  await page.touchscreen.tap(button.x, button.y);
  await traceHas('"drawArticlePage", "args": [2, 1]');
  await swipe(150, 50);
  await traceHas('"drawArticlePage", "args": [2, 2]');
  const firstPageShown = await traceCount('"drawArticlePage", "args": [2, 1]');
  await swipe(50, 150);
  await traceHas('"drawArticlePage", "args": [2, 1]', firstPageShown + 1);

  const landscape = { width: 844, height: 390, hasTouch: true, isMobile: true };
  await page.setViewport(landscape);
  await waitFor((w) => window.innerWidth === w, landscape.width);
  await checkLayout(page, landscape);
  await tapKey('Escape');
  await traceHas('"showImage", "args": ["menuPicture"]', 2);
  assert.deepEqual(errors, []);
  await page.close();
}

// The served page, opened as a file, cannot load its parts: it says so on the page.
async function servedPageAsFile(browser) {
  const page = await browser.newPage();
  await page.goto(`file://${path.resolve(webDir, 'index.html')}`);
  await page.waitForFunction(() => document.getElementById('status').classList.contains('error'), { timeout: kWaitMs });
  const text = await page.$eval('#status', (element) => element.textContent);
  assert.match(text, /quill\.html/);
  await page.close();
}

async function main() {
  for (const file of ['index.html', 'quill.html', 'quill.js', 'quill.wasm', 'QUILLDAT.DAT', 'Music.mod']) {
    assert.ok(fs.existsSync(path.join(webDir, file)), `no ${file} in ${webDir}: the web build failed or was not made (scripts/dev.sh web)`);
  }
  const native = nativeTrace();
  const reference = tempFolder('quill-web-reference-');
  const breakStatus = replay('title.replay', '--out', reference, '--no-trace');
  assert.ok(fs.existsSync(path.join(reference, 'title.png')), 'quill-replay snapped the title');
  const references = { title: dataUrl(path.join(reference, 'title.png')), menu: dataUrl(path.join(contentDir, 'menu.png')) };
  const full = await serve(webDir);
  const noMusic = await serve(webDir, {}, ['Music.mod']);
  const served = `http://127.0.0.1:${full.address().port}`;
  const singleFile = `file://${path.resolve(webDir, 'quill.html')}`;
  const crashModule = await serve(webDir, { 'Music.mod': kCrashModule });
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
  const visitAndCompare = async (engine, browser, where, url) => {
    let ending = null;
    await check(`${engine}, ${where}: title, dialogue, menu, article, greetings, farewell, sound`, async () => {
      ending = await visit(browser, url, references);
    });
    await check(`${engine}, ${where}: the trace as the native edition has it, start-up to menu and farewell`, async () => {
      assert.ok(ending, 'the visit ended');
      assert.deepEqual(startup(ending.trace), startup(native));
      assert.deepEqual(farewell(ending.trace), farewell(native));
    });
  };
  try {
    for (const engine of engines) {
      const launched = await launchers[engine]();
      const browser = launched.browser;
      try {
        await visitAndCompare(engine, browser, 'served', `${served}/index.html`);
        await visitAndCompare(engine, browser, 'quill.html from a file', singleFile);
        if (engine !== 'chromium') continue;
        await check(`${engine}: by touch alone, portrait and landscape`, () => touchVisit(browser, singleFile));
        await check(`${engine}: without Music.mod, as the native edition without it`, async () => {
          const web = await visitWithoutMusic(browser, `http://127.0.0.1:${noMusic.address().port}`);
          const desktop = nativeTraceWithModule(null);
          assert.equal(web.status, desktop.status);
          assert.deepEqual(web.trace.map(untimed), desktop.trace.map(untimed));
        });
        await check(`${engine}: ?sound=card answers the questions as a reader's keys do`, async () => {
          assert.deepEqual(startup(await visitWithSoundAnswer(browser, served)), startup(native));
        });
        await check(`${engine}: the Break button ends the program as Ctrl-Break does`, async () => {
          assert.equal(await visitWithBreak(browser, served), breakStatus);
        });
        await check(`${engine}: the served page opened as a file says why it cannot start`, () => servedPageAsFile(browser));
        await check(`${engine}: the module that once crashed libxmp plays to the farewell, as in the native edition`, async () => {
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
        await launched.close();
      }
    }
  } finally {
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

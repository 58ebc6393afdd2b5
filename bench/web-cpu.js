// The CPU the browser edition costs while it waits: Chromium's renderer and GPU processes
// together, with the page at the main menu and on the editorial's first page, as
// bench/quill-bench.py --parts idle measures the native edition; beside it the floors of the same headless
// Chromium: an empty page ("empty"); a page with only a running AudioContext and a worklet
// playing a tone, at the magazine's rate and latency ("audio"); and that page with the
// magazine's canvas (960 x 720, desynchronized) into which a 200 x 180 block is put 67 times a
// second, the menu's frames a second ("frames"): what the sound and the frames cost by themselves.
//
//   NODE_PATH=tests/web/node_modules node bench/web-cpu.js [options] [WEB_BUILD_DIR...]
//
//   --runs N       runs of every measure (default 5); each measure in a browser of its own, the
//                  order turned by one each run, so that a drift of the machine falls on all alike
//   --seconds S    the length of a measure (default 10), after a settling of --settle S (default 3)
//   --only LIST    the measures of each run, of empty,audio,frames,magazine (default all four)
//   --threads N    the N costliest threads in the summary (default 8; 0 for none)
//   --trace        loads the magazine with ?trace (as the benchmark did before) and reports the
//                  trace lines a second it makes
//   --json         one JSON line a measure on stdout as well
//
// With several WEB_BUILD_DIRs (default build-web) each run measures each of them, alternating:
// an A/B comparison of two builds of the page. Without --trace nothing is traced: the menu is
// awaited by the canvas's pixels (content/menu.png, as the browser test compares them), the
// editorial's page by the menu's picture leaving the canvas.
//
// A measure's figure is in per cent of one core: utime+stime of /proc/PID/stat over the
// measure. Of the processes under the browser, the renderers and the GPU process are the
// figure ("cpuPercent", the goal's); the browser process and the utility processes (the audio
// service among them) are reported beside it ("others"). The threads are the run time of
// /proc/PID/task/*/schedstat, summed by process type and thread name. The summary prints, for
// each measure, the median [min-max] over the runs. The page runs in headless Chromium with
// software rendering (--disable-gpu), at the native window's 960 x 720.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launchChromium } = require('../tests/web/harness.js');
const { pageHelpers } = require('../tests/web/page-helpers.js');

const kTicksPerSecond = 100;  // USER_HZ on Linux
const kWaitMs = 60000;
const kGoalTypes = ['renderer', 'gpu-process'];
const kMeasures = ['empty', 'audio', 'frames', 'magazine'];
// The menu's frames a second (the bobbing arrow, at most at the VGA's 70 Hz), for the frames floor.
const kFloorFramesPerSecond = 67;

function parseArguments(argv) {
  const options = { runs: 5, seconds: 10, settle: 3, only: kMeasures, threads: 8, trace: false, json: false, dirs: [] };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} wants a value`);
      return argv[++i];
    };
    if (arg === '--runs') options.runs = Number(value());
    else if (arg === '--seconds') options.seconds = Number(value());
    else if (arg === '--settle') options.settle = Number(value());
    else if (arg === '--only') options.only = value().split(',');
    else if (arg === '--threads') options.threads = Number(value());
    else if (arg === '--trace') options.trace = true;
    else if (arg === '--json') options.json = true;
    else if (arg.startsWith('--')) throw new Error(`unknown option ${arg}`);
    else options.dirs.push(path.resolve(arg));
  }
  if (!options.dirs.length) options.dirs.push(path.resolve(__dirname, '..', 'build-web'));
  for (const name of options.only) if (!kMeasures.includes(name)) throw new Error(`no measure ${name}`);
  for (const dir of options.dirs) {
    if (!fs.existsSync(path.join(dir, 'quill.wasm'))) throw new Error(`no quill.wasm in ${dir}: build it (scripts/dev.sh web)`);
  }
  return options;
}

// --- The processes and their threads ---

function readStat(file) {
  const stat = fs.readFileSync(file, 'utf8');
  return { comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
           fields: stat.slice(stat.lastIndexOf(')') + 2).split(' ') };
}

// The browser and every process under it, with its type (renderer, gpu-process, utility:audio, ...).
function processesUnder(browserPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), Number(readStat(`/proc/${entry}/stat`).fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  const found = [{ pid: browserPid, type: 'browser' }];
  for (let i = 0; i < found.length; ++i) {
    for (const [pid, ppid] of parents) {
      if (ppid !== found[i].pid) continue;
      let type = 'other';
      try {
        const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        type = (/--type=([a-z-]+)/.exec(command) || [null, 'other'])[1];
        const sub = /--utility-sub-type=([\w.]+)/.exec(command);
        if (type === 'utility' && sub) type = `utility:${sub[1].replace(/\.mojom\..*$/, '')}`;
      } catch {
        // gone meanwhile
      }
      found.push({ pid, type });
    }
  }
  return found;
}

// Per process: its ticks (utime+stime), and its threads' run time in ns by name.
function sample(processes) {
  return processes.map(({ pid, type }) => {
    const threads = {};
    let ticks = 0;
    try {
      const { fields } = readStat(`/proc/${pid}/stat`);
      ticks = Number(fields[11]) + Number(fields[12]);
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        try {
          const comm = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
          const ns = Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
          threads[tid] = { comm, ns };
        } catch {
          // gone meanwhile
        }
      }
    } catch {
      // gone meanwhile
    }
    return { pid, type, ticks, threads };
  });
}

function difference(before, after, seconds) {
  const percentOfTicks = (ticks) => (100 * ticks) / kTicksPerSecond / seconds;
  const byType = {};
  const byThread = {};
  after.forEach((now, i) => {
    const then = before[i];
    byType[now.type] = (byType[now.type] || 0) + percentOfTicks(now.ticks - then.ticks);
    for (const [tid, thread] of Object.entries(now.threads)) {
      const ns = thread.ns - (then.threads[tid] ? then.threads[tid].ns : 0);
      const name = `${now.type}/${thread.comm}`;
      byThread[name] = (byThread[name] || 0) + (100 * ns) / 1e9 / seconds;
    }
  });
  const goal = kGoalTypes.reduce((sum, type) => sum + (byType[type] || 0), 0);
  const others = Object.entries(byType).filter(([type]) => !kGoalTypes.includes(type))
                                       .reduce((sum, [, percent]) => sum + percent, 0);
  return { cpuPercent: goal, others, byType, byThread };
}

// --- The pages ---

const kFloorEmpty = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>empty</title></head>' +
                    '<body style="margin:0;background:#000"></body></html>';
// The sound of the magazine's page without the magazine: an AudioContext at its rate and latency
// (as quill-page.js has them), started by a key, and a worklet playing a quiet tone. With
// ?frames=N, also the magazine's canvas (960 x 720, desynchronized, as quill-page.js has it), into
// which a 200 x 180 block is put N times a second, as the menu puts its arrow.
const kFloorAudio = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>audio</title></head>
<body style="margin:0;background:#000"><canvas id="screen" width="960" height="720" style="display:block"></canvas><script>
const framesPerSecond = Number(new URLSearchParams(location.search).get('frames')) || 0;
if (framesPerSecond) {
  const context = document.getElementById('screen').getContext('2d', { alpha: false, desynchronized: true });
  const block = new ImageData(200, 180);
  let count = 0;
  const start = performance.now();
  const put = () => {
    ++count;
    for (let i = 0; i < block.data.length; i += 4) { block.data[i] = count & 255; block.data[i + 3] = 255; }
    context.putImageData(block, 300 + (count % 8) * 3, 0);
    setTimeout(put, Math.max(0, start + (count * 1000) / framesPerSecond - performance.now()));
  };
  put();
}
window.addEventListener('keydown', () => {
  if (window.floorAudio) return;
  window.floorAudio = new AudioContext({ sampleRate: 44100, latencyHint: 'playback' });
  floorAudio.audioWorklet.addModule('floor-tone.js').then(() => {
    new AudioWorkletNode(floorAudio, 'floor-tone', { numberOfInputs: 0, outputChannelCount: [2] })
      .connect(floorAudio.destination);
    return floorAudio.resume();
  });
});
</script></body></html>`;
// The tone from a table of one period (100 frames, 441 Hz), so that the worklet does no more
// than the magazine's, which copies what it was posted.
const kFloorTone = `class FloorTone extends AudioWorkletProcessor {
  constructor() {
    super();
    this.period = Float32Array.from({ length: 100 }, (_, i) => 0.05 * Math.sin((2 * Math.PI * i) / 100));
    this.at = 0;
  }
  process(inputs, outputs) {
    const [left, right] = outputs[0];
    for (let i = 0; i < left.length; ++i) {
      left[i] = right[i] = this.period[this.at];
      this.at = this.at === 99 ? 0 : this.at + 1;
    }
    return true;
  }
}
registerProcessor('floor-tone', FloorTone);`;

function floorFiles() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-web-floor-'));
  const files = {};
  for (const [name, text] of [['floor-empty.html', kFloorEmpty], ['floor-audio.html', kFloorAudio],
                              ['floor-tone.js', kFloorTone]]) {
    fs.writeFileSync(path.join(dir, name), text);
    files[name] = path.join(dir, name);
  }
  return { dir, files };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Measures the browser while the page stays as it is.
async function measure(chromium, options, check) {
  const processes = processesUnder(chromium.browser.process().pid);
  await sleep(options.settle * 1000);
  const before = sample(processes);
  const start = process.hrtime.bigint();
  await sleep(options.seconds * 1000);
  const after = sample(processes);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const result = difference(before, after, seconds);
  result.seconds = seconds;
  if (check) Object.assign(result, await check());
  return result;
}

async function measureFloor(origin, name, options) {
  const chromium = await launchChromium({ width: 960, height: 760 });
  try {
    const page = (await chromium.browser.pages())[0];
    await page.goto(name === 'frames' ? `${origin}/floor-audio.html?frames=${kFloorFramesPerSecond}`
                                      : `${origin}/floor-${name}.html`);
    if (name !== 'empty') {
      await page.keyboard.press('KeyN');
      await page.waitForFunction(() => window.floorAudio && floorAudio.state === 'running', { timeout: kWaitMs });
    }
    return { [name]: await measure(chromium, options) };
  } finally {
    await chromium.close();
  }
}

async function measureMagazine(origin, options) {
  // The canvas 960 x 720 (between the page's title line and its bar), as the native edition's window in
  // bench/quill-bench.py's idle part.
  const chromium = await launchChromium({ width: 960, height: 790 });
  try {
    const page = (await chromium.browser.pages())[0];
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(`${origin}/index.html${options.trace ? '?trace' : ''}`);
    const menuPng = fs.readFileSync(path.resolve(__dirname, '..', 'content', 'menu.png')).toString('base64');
    await page.evaluate(pageHelpers, { menu: `data:image/png;base64,${menuPng}` });
    const waitFor = (fn, ...args) => page.waitForFunction(fn, { timeout: kWaitMs, polling: 100 }, ...args);
    // The title is up: the host listens to the keys. N and Enter are typed ahead of the
    // question, which reads them from the keyboard's buffer as it comes.
    await waitFor(() => quillCheck.litFraction() > 0.05);
    await page.keyboard.press('KeyN', { delay: 30 });
    await page.keyboard.press('Enter', { delay: 30 });
    await waitFor(() => quillCheck.matchWith('menu') > 0.97 && window.quillSound && quillSound.played > 0);
    const state = () => page.evaluate(() => ({ menu: quillCheck.matchWith('menu'),
                                               underruns: window.quillSound.underruns,
                                               played: window.quillSound.played,
                                               traced: (window.quillTrace || []).length }));
    let at = await state();
    const checkThen = (wantMenu) => async () => {
      const now = await state();
      const seconds = (now.played - at.played) / 44100;
      const checked = { underruns: now.underruns - at.underruns, tracedPerSecond: (now.traced - at.traced) / seconds };
      if (wantMenu !== now.menu > 0.97) checked.wrongScreen = true;
      return checked;
    };
    const menu = await measure(chromium, options, checkThen(true));
    await page.keyboard.press('Enter', { delay: 30 });
    await waitFor(() => quillCheck.matchWith('menu') < 0.5);
    at = await state();
    const articlePage = await measure(chromium, options, checkThen(false));
    if (errors.length) throw new Error(`the page failed: ${errors.join('; ')}`);
    return { menu, page: articlePage };
  } finally {
    await chromium.close();
  }
}

// --- The summary ---

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) => `${median(values).toFixed(1).padStart(5)} [${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}]`;

function summarise(results, options) {
  const lines = [];
  for (const [name, runs] of results) {
    const keys = (field) => [...new Set(runs.flatMap((run) => Object.keys(run[field])))];
    const of = (get) => runs.map((run) => get(run) || 0);
    lines.push(`${name}  (${runs.length} runs of ${options.seconds} s; % of one core, median [min-max])`);
    lines.push(`  renderer+gpu  ${spread(of((run) => run.cpuPercent))}   others ${spread(of((run) => run.others))}`);
    lines.push('  by process    ' + keys('byType').sort().map((type) => `${type} ${spread(of((run) => run.byType[type]))}`).join('  '));
    const threads = keys('byThread').map((thread) => [thread, median(of((run) => run.byThread[thread]))])
                                    .sort((a, b) => b[1] - a[1]).slice(0, options.threads);
    for (const [thread] of threads) lines.push(`    ${thread.padEnd(40)} ${spread(of((run) => run.byThread[thread]))}`);
    const underruns = of((run) => run.underruns);
    if (runs.some((run) => run.underruns !== undefined)) lines.push(`  sound underruns in the measures: ${underruns.join(', ')}`);
    if (options.trace && runs.some((run) => run.tracedPerSecond !== undefined)) {
      lines.push(`  trace lines a second: ${spread(of((run) => run.tracedPerSecond))}`);
    }
    if (runs.some((run) => run.wrongScreen)) lines.push('  WARNING: some measures ended on another screen');
  }
  return lines.join('\n');
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const floor = floorFiles();
  const servers = await Promise.all(options.dirs.map((dir) => serve(dir, floor.files)));
  const origins = servers.map((server) => `http://127.0.0.1:${server.address().port}`);
  const label = (i) => (options.dirs.length > 1 ? ` ${path.basename(options.dirs[i])}` : '');
  const jobs = [];
  for (const name of options.only) {
    if (name === 'magazine') options.dirs.forEach((dir, i) => jobs.push({ name, i }));
    else jobs.push({ name, i: 0 });
  }
  const results = new Map();
  const add = (name, result) => {
    if (!results.has(name)) results.set(name, []);
    results.get(name).push(result);
    if (options.json) console.log(JSON.stringify({ measure: name, ...result }));
  };
  try {
    for (let run = 0; run < options.runs; ++run) {
      for (let k = 0; k < jobs.length; ++k) {
        const { name, i } = jobs[(k + run) % jobs.length];
        const measured = name === 'magazine' ? await measureMagazine(origins[i], options)
                                             : await measureFloor(origins[i], name, options);
        const suffix = name === 'magazine' ? label(i) : '';
        for (const [measureName, result] of Object.entries(measured)) add(`${measureName}${suffix}`, result);
        process.stderr.write(`run ${run + 1}/${options.runs}: ${name}${suffix} ` +
                             Object.entries(measured).map(([m, r]) => `${m} ${r.cpuPercent.toFixed(1)} %`).join(', ') + '\n');
      }
    }
  } finally {
    servers.forEach((server) => server.close());
    fs.rmSync(floor.dir, { recursive: true, force: true });
  }
  const order = ['empty', 'audio', 'frames', ...options.dirs.flatMap((dir, i) => [`menu${label(i)}`, `page${label(i)}`])];
  console.log(summarise(order.filter((name) => results.has(name)).map((name) => [name, results.get(name)]), options));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

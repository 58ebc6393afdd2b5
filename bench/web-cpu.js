// The CPU the browser edition costs while it waits: Chromium's renderer and GPU processes
// together (utime+stime from /proc/PID/stat), with the page at the main menu and on the
// editorial's first page, as bench/idle-cpu.sh measures the native edition.
//
//   NODE_PATH=tests/web/node_modules node bench/web-cpu.js [WEB_BUILD_DIR]
//
// Prints one JSON line a measure: {"measure", "seconds", "cpuPercent", "byProcess"}, in per cent
// of one core. The page runs in headless Chromium with software rendering.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { serve, launchChromium } = require('../tests/web/harness.js');

const webDir = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build-web'));
const kSettleMs = 3000;
const kMeasureMs = 10000;
const kTicksPerSecond = 100;  // USER_HZ on Linux
const kWaitMs = 60000;

function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// Chromium's renderer and GPU processes under the browser process.
function measuredProcesses(browserPid) {
  const all = [];
  const queue = [browserPid];
  while (queue.length) {
    const pid = queue.shift();
    for (const child of childrenOf(pid)) {
      all.push(child);
      queue.push(child);
    }
  }
  return all.filter((pid) => {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      return command.includes('--type=renderer') || command.includes('--type=gpu-process');
    } catch {
      return false;
    }
  });
}

function processTicks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime, stime
}

function processType(pid) {
  return /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'))[1];
}

async function measure(name, pids) {
  await new Promise((resolve) => setTimeout(resolve, kSettleMs));
  const before = pids.map(processTicks);
  const start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, kMeasureMs));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const percent = (ticks) => Number(((100 * ticks) / kTicksPerSecond / seconds).toFixed(2));
  const byProcess = {};
  let total = 0;
  pids.forEach((pid, i) => {
    const ticks = processTicks(pid) - before[i];
    const type = processType(pid);
    byProcess[type] = (byProcess[type] || 0) + ticks;
    total += ticks;
  });
  for (const type of Object.keys(byProcess)) byProcess[type] = percent(byProcess[type]);
  console.log(JSON.stringify({ measure: name, seconds: Number(seconds.toFixed(2)), cpuPercent: percent(total), byProcess }));
}

async function main() {
  const server = await serve(webDir);
  // The canvas 960 x 720, as the native edition's window in bench/idle-cpu.sh.
  const chromium = await launchChromium({ width: 960, height: 760 });
  try {
    const page = await chromium.browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html?trace`);
    const traceHas = (text) => page.waitForFunction((t) => (window.quillTrace || []).some((l) => l.includes(t)),
                                                    { timeout: kWaitMs }, text);
    await traceHas('Y/N?');
    await page.keyboard.press('KeyN');
    await page.keyboard.press('Enter');
    await traceHas('"showImage", "args": ["menuPicture"]');
    const pids = measuredProcesses(chromium.browser.process().pid);
    await measure('menu', pids);
    await page.keyboard.press('Enter');
    await traceHas('"drawArticlePage", "args": [1, 1]');
    await measure('page', pids);
  } finally {
    await chromium.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

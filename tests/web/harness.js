// What the browser test and the page's CPU benchmark share: a static server of the web build
// folder on a free port of localhost, and headless Chromium or Firefox with a fresh profile, kept
// off the network.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

// Serves webDir at /, the given files at their names; `missing` names files answered with 404.
function serve(webDir, files = {}, missing = []) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = files[name] || path.join(webDir, path.basename(name));
    if (missing.includes(name) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumPath() {
  const candidates = [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'].filter(Boolean);
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) throw new Error('no chromium found (set CHROMIUM)');
  return found;
}

// Headless Chromium with a profile of its own, removed by close(); the page's viewport in CSS pixels.
async function launchChromium(viewport = { width: 1440, height: 1120 }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quill-web-profile-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                `--window-size=${viewport.width + 20},${viewport.height + 20}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
                                           defaultViewport: viewport });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

function firefoxPath() {
  const candidates = [process.env.FIREFOX, '/usr/bin/firefox-esr', '/usr/bin/firefox'].filter(Boolean);
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) throw new Error('no firefox found (set FIREFOX)');
  return found;
}

// Headless Firefox over WebDriver BiDi, with a profile of puppeteer's making. Its sound goes to
// a mock device: without a sound server, a real one takes the browser down as a context starts.
async function launchFirefox(viewport = { width: 1440, height: 1120 }) {
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath(), headless: true, defaultViewport: viewport,
    extraPrefsFirefox: { 'media.cubeb.force_mock_context': true },
  });
  return { browser, close: () => browser.close() };
}

const launchers = { chromium: launchChromium, firefox: launchFirefox };

module.exports = { serve, launchChromium, launchFirefox, launchers };

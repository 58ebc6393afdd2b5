// Makes the one-file edition, quill.html: the page with its script, the module's script, the
// module's code, the sound worklet, both data files and the icon inside it, so that it works
// opened from a file as well as served.
//
//   node single-file.js OUT INDEX_HTML PAGE_JS MODULE_JS MODULE_WASM WORKLET_JS ICON_PNG DATA_FILE...
//
// The binary parts are embedded as base64, read by quill-page.js from window.quillEmbedded.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [out, indexHtml, pageJs, moduleJs, moduleWasm, workletJs, iconPng, ...dataFiles] = process.argv.slice(2);

const base64 = (file) => fs.readFileSync(file).toString('base64');
// Script text put inside <script>: nothing in it may close the element.
function inlineScript(text) {
  return `<script>\n${text.replace(/<\/(script)/gi, '<\\/$1')}\n</script>`;
}
// Replaces the one occurrence of `from` in the page, or fails the build.
function replaceOnce(html, from, to) {
  const at = html.indexOf(from);
  if (at < 0 || html.indexOf(from, at + 1) >= 0) throw new Error(`${indexHtml}: expected one ${from}`);
  return html.slice(0, at) + to + html.slice(at + from.length);
}

const embedded = {
  wasm: base64(moduleWasm),
  files: Object.fromEntries(dataFiles.map((file) => [path.basename(file), base64(file)])),
  worklet: fs.readFileSync(workletJs, 'utf8'),
};
let html = fs.readFileSync(indexHtml, 'utf8');
html = replaceOnce(html, 'href="quill-icon.png"', `href="data:image/png;base64,${base64(iconPng)}"`);
html = replaceOnce(html, '<script src="quill-page.js"></script>',
                   inlineScript(`window.quillEmbedded = ${JSON.stringify(embedded).replace(/</g, '\\u003c')};`) + '\n' +
                   inlineScript(fs.readFileSync(pageJs, 'utf8')));
html = replaceOnce(html, `<script src="quill.js" onerror="quillLoadFailed('quill.js')"></script>`,
                   inlineScript(fs.readFileSync(moduleJs, 'utf8')));
fs.writeFileSync(out, html);

// Checks of the page's canvas, run inside the page (page.evaluate(pageHelpers, references)
// defines window.quillCheck; references names the pictures compared with, as data: addresses, so
// that a page opened from a file can load them too). Pictures are compared at the middles of
// their pixels, which the sharp scale shows in their own colour.
'use strict';

function pageHelpers(referenceUrls) {
  const kTolerance = 8;
  const references = {};
  const canvas = document.getElementById('screen');

  // A copy of the canvas is read, not the canvas itself, which a browser may then move off the
  // GPU (and the page's cost with it).
  const copy = document.createElement('canvas');
  const copyContext = copy.getContext('2d', { willReadFrequently: true });
  // The canvas brought back to the picture's size, each pixel taken from the middle of its
  // enlarged block (as every engine has it: their own scaling samples differently).
  function canvasPixels(width, height) {
    if (copy.width !== canvas.width || copy.height !== canvas.height) {
      copy.width = canvas.width;
      copy.height = canvas.height;
    }
    copyContext.drawImage(canvas, 0, 0);
    const full = copyContext.getImageData(0, 0, canvas.width, canvas.height);
    const pixels = new ImageData(width, height);
    for (let y = 0; y < height; ++y) {
      const row = Math.floor((y + 0.5) * canvas.height / height) * canvas.width;
      for (let x = 0; x < width; ++x) {
        const from = (row + Math.floor((x + 0.5) * canvas.width / width)) * 4;
        pixels.data.set(full.data.subarray(from, from + 4), (y * width + x) * 4);
      }
    }
    return pixels;
  }
  function shown(pixels, x, y) {
    const i = (y * pixels.width + x) * 4;
    return [pixels.data[i], pixels.data[i + 1], pixels.data[i + 2]];
  }
  // The named reference picture's pixels, or null while it loads.
  function reference(name) {
    const url = referenceUrls[name];
    if (!(name in references)) {
      references[name] = null;
      const image = new Image();
      image.onload = () => {
        const c = document.createElement('canvas');
        c.width = image.width;
        c.height = image.height;
        const context = c.getContext('2d');
        context.drawImage(image, 0, 0);
        references[name] = context.getImageData(0, 0, image.width, image.height);
      };
      image.src = url;
    }
    return references[name];
  }
  const close = (a, b) => Math.abs(a[0] - b[0]) <= kTolerance && Math.abs(a[1] - b[1]) <= kTolerance &&
                          Math.abs(a[2] - b[2]) <= kTolerance;
  const lit = (rgb) => rgb[0] + rgb[1] + rgb[2] > 24;
  // Of the reference's lit pixels in the box (whole picture by default), the share the canvas shows alike.
  function match(name, box) {
    const ref = reference(name);
    if (!ref) return 0;
    const pixels = canvasPixels(ref.width, ref.height);
    const b = box || { x: 0, y: 0, width: ref.width, height: ref.height };
    let litCount = 0;
    let same = 0;
    for (let y = b.y; y < b.y + b.height; ++y) {
      for (let x = b.x; x < b.x + b.width; ++x) {
        const i = (y * ref.width + x) * 4;
        const want = [ref.data[i], ref.data[i + 1], ref.data[i + 2]];
        if (!lit(want)) continue;
        ++litCount;
        if (close(want, shown(pixels, x, y))) ++same;
      }
    }
    return litCount ? same / litCount : 0;
  }
  // Of the reference's black pixels in the box, the share the canvas shows lit: what is drawn over it.
  function drawnOver(name, box) {
    const ref = reference(name);
    if (!ref) return 0;
    const pixels = canvasPixels(ref.width, ref.height);
    let black = 0;
    let drawn = 0;
    for (let y = box.y; y < box.y + box.height; ++y) {
      for (let x = box.x; x < box.x + box.width; ++x) {
        const i = (y * ref.width + x) * 4;
        if (lit([ref.data[i], ref.data[i + 1], ref.data[i + 2]])) continue;
        ++black;
        if (lit(shown(pixels, x, y))) ++drawn;
      }
    }
    return black ? drawn / black : 0;
  }
  // Which pixels of the meters' columns (rows 150..199 of mode 13h) are lit.
  function meterMask() {
    const pixels = canvasPixels(320, 200);
    let mask = '';
    for (let channel = 1; channel <= 4; ++channel) {
      for (let y = 150; y < 200; ++y) mask += lit(shown(pixels, 50 * channel, y)) ? '1' : '0';
    }
    return mask;
  }
  let lastMask = null;
  window.quillCheck = {
    matchWith: (name) => match(name),
    // The arrow (32 x 22, over the black left of the buttons) stands at button k's row.
    arrowAt: (k) => drawnOver('menu', { x: 124, y: 1 + 20 * (k - 1), width: 54, height: 22 }) > 0.08,
    // The meters' marks stand elsewhere than at the last look.
    metersMove() {
      const mask = meterMask();
      const moved = lastMask !== null && mask !== lastMask && mask.includes('1');
      lastMask = mask;
      return moved;
    },
    litFraction() {
      const pixels = canvasPixels(320, 200);
      let count = 0;
      for (let i = 0; i < pixels.data.length; i += 4) count += lit([pixels.data[i], pixels.data[i + 1], pixels.data[i + 2]]);
      return count / (pixels.width * pixels.height);
    },
  };
}

module.exports = { pageHelpers };

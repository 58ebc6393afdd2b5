// The page around the magazine: the data files put into the module's file
// system before it starts (fetched beside the page, or embedded in the one-file
// edition), the canvas kept 4:3 at the device's own pixels, the sound started
// on the first key, click or touch, the touch keys, full screen, mute, the end,
// what failed to load said on the page, and the functions the web host calls
// (Module.quillPage).
//
// The one-file edition (quill.html) defines window.quillEmbedded before this
// script: { wasm, files: { name: base64 }, worklet: source text }.
//
// For tests, read-only: window.quillSound (what the sound worklet last
// reported: frames played, the RMS level of its output, underruns),
// window.quillEnded (the exit status, once the program has ended) and, with
// ?trace in the address, window.quillTrace (the run's trace lines).
'use strict';

// A part of the page that could not be loaded (the script tag's onerror).
function quillLoadFailed(part) {
  window.quillProblem(`The page could not load ${part}, so the magazine cannot start.`);
}

var Module = (function () {
  const kDrive = '/drive';
  const kDataFiles = ['QUILLDAT.DAT', 'Music.mod'];
  const kRateHz = 44100;
  const kAspectWidth = 4;
  const kAspectHeight = 3;
  // A touch that moves less than this (CSS pixels) is a tap; more, mostly up or down, a swipe.
  const kTapSlopPx = 16;

  const embedded = window.quillEmbedded || null;
  const frame = document.getElementById('frame');
  const canvas = document.getElementById('screen');
  // A low-latency (desynchronized) canvas: its updates need not wait for the page's frames, and
  // in Chromium each costs the browser less than a default canvas's.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const statusLine = document.getElementById('status');

  // The start-up options of the page's address. The answers to the sound questions, given in
  // the address, belong here too, beside ?trace.
  // ?trace keeps the run's trace in the page; ?sound=card (speaker-slow, speaker-fast) answers
  // the sound questions as the window's --sound does.
  function startupOptions() {
    const query = new URLSearchParams(location.search);
    return { trace: query.has('trace'), sound: query.get('sound') || '' };
  }
  const options = startupOptions();
  const soundAnswers = ['card', 'speaker-slow', 'speaker-fast'];
  const traceLines = options.trace ? [] : null;
  if (traceLines) window.quillTrace = traceLines;

  // What went wrong, in words on the page; the first problem stays shown.
  let problemShown = false;
  function showProblem(text) {
    console.error('quill:', text);
    if (problemShown) return;
    problemShown = true;
    statusLine.textContent = text;
    statusLine.classList.add('error');
  }
  window.quillProblem = showProblem;
  if (options.sound && !soundAnswers.includes(options.sound)) {
    showProblem(`?sound= takes ${soundAnswers.join(', ')}, not "${options.sound}": the questions are asked as usual`);
    options.sound = '';
  }
  window.addEventListener('error', (event) => showProblem(`The page failed: ${event.message}`));
  if (location.protocol === 'file:' && !embedded) {
    showProblem('Opened as a file, this page cannot load its parts (the browser forbids it). ' +
                'Open quill.html, the edition in one file, or serve this folder.');
  }

  // The largest 4:3 box the frame holds, in CSS pixels; the canvas has the
  // device's pixels behind it, which the host scales the picture to.
  function fitCanvas() {
    const room = frame.getBoundingClientRect();
    const width = Math.min(room.width, room.height * kAspectWidth / kAspectHeight);
    const cssWidth = Math.max(1, Math.floor(width));
    const cssHeight = Math.max(1, Math.floor(cssWidth * kAspectHeight / kAspectWidth));
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    const ratio = window.devicePixelRatio || 1;
    const pixelWidth = Math.round(cssWidth * ratio);
    const pixelHeight = Math.round(cssHeight * ratio);
    if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
      canvas.width = pixelWidth;
      canvas.height = pixelHeight;
    }
  }
  new ResizeObserver(fitCanvas).observe(frame);
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.body.requestFullscreen) {
      document.body.requestFullscreen().catch(() => {});
    }
  }
  const fullScreenButton = document.getElementById('fullscreen');
  fullScreenButton.addEventListener('click', () => {
    fullScreenButton.blur();
    toggleFullScreen();
  });
  document.getElementById('break').addEventListener('mouseup', (event) => event.target.blur());

  // The ImageData the parts are put through, one of each size the parts have had (a few: the
  // menu's arrow, the meters), so that a frame allocates none.
  const parts = new Map();
  const kMostPartSizes = 16;
  const sound = startSoundOnFirstInput();
  const touch = touchInput();

  const page = {
    canvasWidth: () => canvas.width,
    canvasHeight: () => canvas.height,
    // Puts the part x, y, w, h of the view (width x height RGBA pixels in the module's memory) into
    // the canvas; only that part is copied, through an ImageData kept for parts of its size.
    // (An ImageData over the whole view in the module's memory, put with a dirty rectangle,
    // copies nothing here but costs Chromium more: it handles the whole image each time.)
    showPixels(pixels, width, height, x, y, w, h) {
      const size = h * 65536 + w;
      let part = parts.get(size);
      if (!part) {
        if (parts.size >= kMostPartSizes) parts.clear();
        part = new ImageData(w, h);
        parts.set(size, part);
      }
      const view = Module.HEAPU8;
      for (let row = 0; row < h; ++row) {
        const from = pixels + ((y + row) * width + x) * 4;
        part.data.set(view.subarray(from, from + w * 4), row * w * 4);
      }
      context.putImageData(part, x, y);
    },
    toggleFullScreen,
    soundFramesPlayed: () => sound.framesPlayed(),
    soundPlay: (frames) => sound.play(frames),
    soundStop: () => sound.stop(),
    traceWanted: () => traceLines !== null,
    soundAnswer: () => options.sound,
    traceLine(line) {
      traceLines.push(line);
    },
    programEnded(status) {
      window.quillEnded = status;
      touch.programEnded();
      if (!problemShown) statusLine.textContent = 'The magazine has ended. Reload the page to start it again.';
    },
  };

  return {
    quillPage: page,
    canvas,
    wasmBinary: embedded ? bytesOfBase64(embedded.wasm) : undefined,
    preRun: [putDataFiles],
    onRuntimeInitialized() {
      if (!problemShown) statusLine.textContent = 'Keys, mouse and touch go to the magazine. Alt+Enter: full screen.';
    },
    printErr(text) {
      console.error(text);
      if (text.startsWith('quill:')) showProblem(`The magazine stopped: ${text.slice(6).trim()}`);
    },
    onAbort(what) {
      showProblem(`The magazine could not start or run on (${what}).`);
    },
  };

  function bytesOfBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The data files, embedded or fetched once; one the server does not have stays missing, as
  // on a disk, while one the browser could not fetch at all is said on the page.
  function putDataFiles() {
    Module.FS.mkdir(kDrive);
    for (const name of kDataFiles) {
      if (embedded) {
        if (name in embedded.files) Module.FS.writeFile(`${kDrive}/${name}`, bytesOfBase64(embedded.files[name]));
        continue;
      }
      Module.addRunDependency(name);
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then((bytes) => {
          if (bytes) Module.FS.writeFile(`${kDrive}/${name}`, new Uint8Array(bytes));
        })
        .catch((error) => showProblem(`The page could not load ${name} (${error.message}).`))
        .finally(() => Module.removeRunDependency(name));
    }
  }

  // The sound: an AudioContext at the magazine's rate, made on the first key, click or touch
  // (browsers start sound only then), playing through the worklet of quill-sound.js what the
  // host posts, through a gain that the Mute button sets. 'playback' latency: the browser's
  // audio threads wake for bigger buffers, less often (the host's lead allows for it).
  function startSoundOnFirstInput() {
    // played: the frames the worklet had played by the audio clock's `time` (its last report).
    const state = { node: null, context: null, gain: null, played: -1, time: 0, stopped: false, muted: false };
    const starters = ['keydown', 'mousedown', 'pointerup', 'touchend'];
    function workletUrl() {
      if (!embedded) return 'quill-sound.js';
      // A data: address, which a page opened from a file may load a worklet from (not a blob:).
      return 'data:text/javascript;charset=utf-8,' + encodeURIComponent(embedded.worklet);
    }
    function start() {
      if (state.stopped) return;
      if (state.context) {
        // Made by an input that did not let sound start (a touch's first press): now it may.
        if (state.context.state === 'suspended') state.context.resume().catch(() => {});
        return;
      }
      const audio = new AudioContext({ sampleRate: kRateHz, latencyHint: 'playback' });
      state.context = audio;
      state.gain = new GainNode(audio, { gain: state.muted ? 0 : 1 });
      state.gain.connect(audio.destination);
      audio.audioWorklet.addModule(workletUrl()).then(() => {
        if (state.stopped) return;
        const node = new AudioWorkletNode(audio, 'quill-sound', { numberOfInputs: 0, outputChannelCount: [2] });
        node.port.onmessage = (event) => {
          state.played = event.data.played;
          state.time = event.data.time;
          window.quillSound = Object.freeze({ ...event.data });
          if (audio.state === 'running') starters.forEach((type) => window.removeEventListener(type, start, true));
        };
        node.connect(state.gain);
        state.node = node;
        return audio.resume();
      }).catch((error) => showProblem(`The sound could not start (${error.message}); the magazine runs on silently.`));
    }
    starters.forEach((type) => window.addEventListener(type, start, true));

    const muteButton = document.getElementById('mute');
    muteButton.addEventListener('click', () => {
      muteButton.blur();
      state.muted = !state.muted;
      muteButton.textContent = state.muted ? 'Sound on' : 'Mute';
      if (state.gain) state.gain.gain.value = state.muted ? 0 : 1;
    });

    return {
      // What the worklet has played by now: its last report, and the audio clock's time since (it
      // plays on without a gap while it has sound queued, which the host keeps it).
      framesPlayed() {
        if (!state.node || state.stopped || state.played < 0) return -1;
        return state.played + Math.max(0, Math.floor((state.context.currentTime - state.time) * kRateHz));
      },
      play(frames) {
        const copy = new Int16Array(frames);
        state.node.port.postMessage({ frames: copy }, [copy.buffer]);
      },
      stop() {
        state.stopped = true;
        if (state.node) state.node.port.postMessage({ stop: true });
        if (state.context) state.context.close();
      },
    };
  }

  // Touch: on a device with a coarse pointer, or from the first touch, the row of keys shows;
  // they type the PC's keys as the keyboard would (the letters as capitals, with Shift, as the
  // questions ask for them). A tap on the picture is a click there, a swipe up or down is Down
  // or Up, as on an article's page.
  function touchInput() {
    const keyRow = document.getElementById('keys');
    function showKeys() {
      if (document.body.classList.contains('touch')) return;
      document.body.classList.add('touch');
      fitCanvas();
    }
    if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) showKeys();
    window.addEventListener('touchstart', showKeys, { capture: true, passive: true });

    const typeKey = (type, code, key, shiftKey) =>
      window.dispatchEvent(new KeyboardEvent(type, { code, key, shiftKey, bubbles: true, cancelable: true }));
    const shifted = (button) => /^Key[A-Z]$/.test(button.dataset.code);
    function press(button) {
      if (button.dataset.down) return;
      button.dataset.down = '1';
      if (shifted(button)) typeKey('keydown', 'ShiftLeft', 'Shift', true);
      typeKey('keydown', button.dataset.code, shifted(button) ? button.textContent : button.dataset.key, shifted(button));
    }
    function release(button) {
      if (!button.dataset.down) return;
      delete button.dataset.down;
      typeKey('keyup', button.dataset.code, shifted(button) ? button.textContent : button.dataset.key, shifted(button));
      if (shifted(button)) typeKey('keyup', 'ShiftLeft', 'Shift', false);
    }
    for (const button of keyRow.querySelectorAll('button')) {
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        button.setPointerCapture?.(event.pointerId);
        press(button);
      });
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        button.addEventListener(type, () => release(button));
      }
      button.addEventListener('contextmenu', (event) => event.preventDefault());
    }

    const mouse = (type, touchPoint, buttons) =>
      canvas.dispatchEvent(new MouseEvent(type, { clientX: touchPoint.clientX, clientY: touchPoint.clientY,
                                                  button: 0, buttons, bubbles: true, cancelable: true }));
    let start = null;
    canvas.addEventListener('touchstart', (event) => {
      event.preventDefault();
      const point = event.changedTouches[0];
      start = { clientX: point.clientX, clientY: point.clientY };
    }, { passive: false });
    canvas.addEventListener('touchmove', (event) => event.preventDefault(), { passive: false });
    canvas.addEventListener('touchend', (event) => {
      event.preventDefault();
      if (!start) return;
      const point = event.changedTouches[0];
      const dx = point.clientX - start.clientX;
      const dy = point.clientY - start.clientY;
      if (Math.hypot(dx, dy) < kTapSlopPx) {
        // The web host holds the press for the program until it has read it.
        mouse('mousemove', start, 0);
        mouse('mousedown', start, 1);
        mouse('mouseup', start, 0);
      } else if (Math.abs(dy) > Math.abs(dx)) {
        const code = dy < 0 ? 'ArrowDown' : 'ArrowUp';
        typeKey('keydown', code, code, false);
        typeKey('keyup', code, code, false);
      }
      start = null;
    }, { passive: false });

    return {
      programEnded() {
        for (const button of keyRow.querySelectorAll('button')) button.disabled = true;
      },
    };
  }
})();

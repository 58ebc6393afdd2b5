// The page around the magazine: the data files fetched into the module's file
// system before it starts, the canvas kept 4:3 at the device's own pixels, the
// sound started on the first key or click, full screen, the end, and the
// functions the web host calls (Module.quillPage).
//
// For tests, read-only: window.quillSound (what the sound worklet last
// reported: frames played, the RMS level of its output, underruns),
// window.quillEnded (the exit status, once the program has ended) and, with
// ?trace in the address, window.quillTrace (the run's trace lines).
'use strict';

var Module = (function () {
  const kDrive = '/drive';
  const kDataFiles = ['QUILLDAT.DAT', 'Music.mod'];
  const kRateHz = 44100;
  const kAspectWidth = 4;
  const kAspectHeight = 3;

  const frame = document.getElementById('frame');
  const canvas = document.getElementById('screen');
  // A low-latency (desynchronized) canvas: its updates need not wait for the page's frames, and
  // in Chromium each costs the browser less than a default canvas's.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const statusLine = document.getElementById('status');
  const traceLines = new URLSearchParams(location.search).has('trace') ? [] : null;
  if (traceLines) window.quillTrace = traceLines;

  // The largest 4:3 box the frame holds, in CSS pixels; the canvas has the
  // device's pixels behind it, which the host scales the picture to.
  function fitCanvas() {
    const width = Math.min(frame.clientWidth, frame.clientHeight * kAspectWidth / kAspectHeight);
    const cssWidth = Math.max(1, Math.floor(width));
    const cssHeight = Math.max(1, Math.floor(cssWidth * kAspectHeight / kAspectWidth));
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(cssWidth * ratio);
    canvas.height = Math.round(cssHeight * ratio);
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (frame.requestFullscreen) {
      frame.requestFullscreen().catch(() => {});
    }
  }
  const fullScreenButton = document.getElementById('fullscreen');
  fullScreenButton.addEventListener('click', () => {
    fullScreenButton.blur();
    toggleFullScreen();
  });
  document.getElementById('break').addEventListener('mouseup', (event) => event.target.blur());

  // The sound: an AudioContext at the magazine's rate, made on the first key
  // or click (browsers start sound only then), playing through the worklet of
  // quill-sound.js what the host posts. 'playback' latency: the browser's audio
  // threads wake for bigger buffers, less often (the host's lead allows for it).
  const sound = { node: null, context: null, played: -1, stopped: false };
  function startSound() {
    window.removeEventListener('keydown', startSound, true);
    window.removeEventListener('mousedown', startSound, true);
    if (sound.context || sound.stopped) return;
    const audio = new AudioContext({ sampleRate: kRateHz, latencyHint: 'playback' });
    sound.context = audio;
    audio.audioWorklet.addModule('quill-sound.js').then(() => {
      if (sound.stopped) return;
      const node = new AudioWorkletNode(audio, 'quill-sound', { numberOfInputs: 0, outputChannelCount: [2] });
      node.port.onmessage = (event) => {
        sound.played = event.data.played;
        window.quillSound = Object.freeze({ ...event.data });
      };
      node.connect(audio.destination);
      sound.node = node;
      return audio.resume();
    }).catch((error) => console.error('quill: no sound:', error));
  }
  window.addEventListener('keydown', startSound, true);
  window.addEventListener('mousedown', startSound, true);

  const page = {
    canvasWidth: () => canvas.width,
    canvasHeight: () => canvas.height,
    // Puts the part x, y, w, h of the view (width x height RGBA pixels in the module's memory) into
    // the canvas; only that part is copied.
    showPixels(pixels, width, height, x, y, w, h) {
      const part = new ImageData(w, h);
      const view = Module.HEAPU8;
      for (let row = 0; row < h; ++row) {
        const from = pixels + ((y + row) * width + x) * 4;
        part.data.set(view.subarray(from, from + w * 4), row * w * 4);
      }
      context.putImageData(part, x, y);
    },
    toggleFullScreen,
    soundFramesPlayed: () => (sound.node && !sound.stopped ? sound.played : -1),
    soundPlay(frames) {
      const copy = new Int16Array(frames);
      sound.node.port.postMessage({ frames: copy }, [copy.buffer]);
    },
    soundStop() {
      sound.stopped = true;
      if (sound.node) sound.node.port.postMessage({ stop: true });
      if (sound.context) sound.context.close();
    },
    traceWanted: () => traceLines !== null,
    traceLine(line) {
      traceLines.push(line);
    },
    programEnded(status) {
      window.quillEnded = status;
      statusLine.textContent = 'The magazine has ended. Reload the page to start it again.';
    },
  };

  // The data files, fetched once; one the server does not have stays missing.
  function fetchDataFiles() {
    Module.FS.mkdir(kDrive);
    for (const name of kDataFiles) {
      Module.addRunDependency(name);
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then((bytes) => {
          if (bytes) Module.FS.writeFile(kDrive + '/' + name, new Uint8Array(bytes));
        })
        .catch(() => {})
        .finally(() => Module.removeRunDependency(name));
    }
  }

  return {
    quillPage: page,
    canvas,
    preRun: [fetchDataFiles],
    onRuntimeInitialized() {
      statusLine.textContent = 'Keys and mouse go to the magazine. Alt+Enter: full screen.';
    },
  };
})();

// The page's sound worklet: plays the blocks of interleaved 16-bit stereo
// frames the magazine posts, in order, silence when none is queued, and
// reports every kReportQuanta render quanta (and at its first) how many
// frames it has played by the audio clock's time then (currentTime, which the
// page goes on from), the RMS level of what it played since the last report
// (0..1) and how many quanta ran short after the first block. Few reports,
// since each wakes the page.
'use strict';

// 128 quanta of 128 frames: a report every 372 ms.
const kReportQuanta = 128;

class QuillSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;
    this.played = 0;
    this.underruns = 0;
    this.quanta = 0;
    this.sumOfSquares = 0;
    this.samples = 0;
    this.stopped = false;
    this.port.onmessage = (event) => {
      if (event.data.stop) {
        this.stopped = true;
        this.blocks = [];
      } else {
        this.blocks.push(event.data.frames);
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const waitingForSound = this.played === 0;
    let short = false;
    for (let i = 0; i < left.length; ++i) {
      const block = this.blocks[0];
      if (!block) {
        left[i] = 0;
        right[i] = 0;
        short = true;
        continue;
      }
      const l = block[this.offset] / 32768;
      const r = block[this.offset + 1] / 32768;
      left[i] = l;
      right[i] = r;
      this.sumOfSquares += l * l + r * r;
      this.samples += 2;
      this.offset += 2;
      this.played += 1;
      if (this.offset >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    if (short && this.played > 0) this.underruns += 1;
    // The first quantum with sound is reported too: the page goes on from there.
    if (this.quanta++ % kReportQuanta === 0 || (waitingForSound && this.played > 0)) {
      const rms = this.samples > 0 ? Math.sqrt(this.sumOfSquares / this.samples) : 0;
      this.port.postMessage({ played: this.played, time: currentTime + left.length / sampleRate, rms,
                              underruns: this.underruns });
      this.sumOfSquares = 0;
      this.samples = 0;
    }
    return !this.stopped;
  }
}

registerProcessor('quill-sound', QuillSound);

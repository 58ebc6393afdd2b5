// The module's instruments, synthesised from a few parameters each; no recorded sound is used.
//
//   hit   a one-shot drum: a sine whose pitch glides from tone_hz to tone_end_hz, plus filtered
//         noise from a fixed-seed generator, each with its own decay, optionally driven into
//         soft clipping. Synthesised at the rate of the note it is meant to be played at.
//   tone  a looped pitched sound, cycle samples per period (so C-2 sounds at 8287 Hz / cycle):
//         saw, square, triangle or sine, an optional detuned second oscillator and pulse-width
//         sweep that both repeat exactly within the loop, and a resonant low-pass whose cutoff
//         (in harmonics of the note) glides during the unlooped head while the level falls to
//         sustain.
// The same parameters always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modcompose/ModModule.h"

namespace quill::tools {

enum class SoundKind { Hit, Tone };
enum class Waveform { Saw, Square, Triangle, Sine };
enum class NoiseFilter { White, LowPass, HighPass, BandPass };

struct HitParameters {
  double lengthMs = 200.0;
  double toneHz = 0.0;          // 0 = no tone
  double toneEndHz = 0.0;       // 0 = stays at toneHz
  double sweepMs = 30.0;        // time constant of the pitch glide
  double toneDecayMs = 100.0;
  double toneLevel = 1.0;
  double noiseLevel = 0.0;
  double noiseDecayMs = 50.0;
  NoiseFilter noiseFilter = NoiseFilter::White;
  double noiseCutoffHz = 4000.0;
  double drive = 0.0;           // 0 = clean
  std::uint32_t seed = 1;
};

struct ToneParameters {
  Waveform wave = Waveform::Saw;
  int cycleSamples = 32;        // even, 8..512
  double width = 0.5;           // square duty cycle at the loop's start
  double widthEnd = 0.5;        // duty cycle half-way through the loop
  int loopCycles = 1;
  int detuneCycles = 0;         // extra cycles the second oscillator makes per loop
  double detuneLevel = 0.0;
  int headCycles = 0;           // unlooped attack before the loop
  double cutoffStart = 0.0;     // harmonics; 0 = like cutoff
  double cutoff = 0.0;          // harmonics; 0 = no filter
  double resonance = 0.0;       // 0..0.9
  double sustain = 1.0;         // level of the loop against the start of the head
};

struct Instrument {
  std::string name;
  SoundKind kind = SoundKind::Tone;
  int volume = 64;              // the sample's default volume, 0..64
  double peak = 1.0;            // the loudest byte as a share of 127
  int noteIndex = 24;           // hit: the note it is synthesised for; both: played by name
  HitParameters hit;
  ToneParameters tone;
};

// Applies one "key=value" of the song file; throws std::invalid_argument saying what is wrong.
void setInstrumentParameter(Instrument& instrument, std::string_view key, std::string_view value);

// Throws std::invalid_argument when the sample would not fit in a module.
ModSample synthesiseSample(const Instrument& instrument);

}  // namespace quill::tools

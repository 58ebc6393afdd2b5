/*
 * Turns an instrument's text parameters into signed 8-bit samples for a module. Parameters are
 * applied one at a time, checked against tables of ranges, and the instrument's kind must be set
 * before them because it decides which keys are accepted. Synthesis then builds the sound in
 * doubles, either as a decaying one-shot or as a head followed by a loop, and scales it to bytes
 * only at the end, so levels in between may exceed 1. Filter and noise state live only within one
 * synthesis call, which keeps instruments independent of each other.
 */
#include "modcompose/Synth.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "modcompose/NoteNames.h"

namespace quill::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Keeps the filter's tangent finite, since it grows without bound as the cutoff nears half a cycle
// per sample.
constexpr double kMaxFilterCyclesPerSample = 0.45;
// Close to the square root of 2, where the low-pass has practically no resonant peak.
constexpr double kNoiseFilterDamping = 1.4;
constexpr double kHitFadeOutMs = 3.0;
constexpr int kSettleCycles = 4;  // the filter's memory has died away after this many cycles

// xorshift32: the noise of every hit comes from its own seed, so builds agree to the byte.
class NoiseGenerator {
 public:
  // Zero is replaced because xorshift maps zero to itself and would give the same value forever;
  // from a nonzero state it never reaches zero.
  explicit NoiseGenerator(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  double nextSigned() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Dividing by 2^31 maps the 32-bit state to 0..2 before centring, so the result stays just
    // below 1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// A state-variable filter in trapezoidal form: stable for every cutoff below half the rate.
class StateVariableFilter {
 public:
  struct Outputs {
    double low;
    double band;
    double high;
  };
  // Advances the filter by one sample, so it must be called once per sample and in order. The
  // cutoff may change on every call because the coefficients are recomputed each time. Smaller
  // damping means a stronger peak at the cutoff.
  Outputs step(double input, double cutoffCyclesPerSample, double damping) {
    const double g = std::tan(kPi * std::min(cutoffCyclesPerSample, kMaxFilterCyclesPerSample));
    const double a1 = 1.0 / (1.0 + g * (g + damping));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = input - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // The two integrator states carry the filter's memory to the next sample; they are updated
    // only after v1 and v2 have been computed from the old ones.
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, input - damping * v1 - v2};
  }

 private:
  double ic1_ = 0.0;
  double ic2_ = 0.0;
};

// The whole text must be consumed, so "12ms" is rejected as not a number rather than read as 12.
// Both limits are inclusive.
double parseNumber(std::string_view key, std::string_view text, double min, double max) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(std::string(key) + "=" + std::string(text) + " is not a number");
  }
  if (value < min || value > max) {
    std::array<char, 64> range{};
    std::snprintf(range.data(), range.size(), "%g..%g", min, max);
    throw std::invalid_argument(std::string(key) + "=" + std::string(text) + " is outside " +
                                range.data());
  }
  return value;
}

// Goes through a double, so "32.0" is accepted and "32.5" is not. Callers pass limits that fit an
// int, which keeps the final cast exact.
int parseWhole(std::string_view key, std::string_view text, double min, double max) {
  const double value = parseNumber(key, text, min, max);
  if (value != std::floor(value)) {
    throw std::invalid_argument(std::string(key) + "=" + std::string(text) +
                                " must be a whole number");
  }
  return static_cast<int>(value);
}

template <typename Choice, std::size_t N>
Choice parseChoice(std::string_view key, std::string_view text,
                   const std::array<std::pair<const char*, Choice>, N>& choices) {
  // Collects the names passed over during the search, so that when nothing matches the error lists
  // every valid choice.
  std::string known;
  for (const auto& [name, choice] : choices) {
    if (text == name) {
      return choice;
    }
    known += known.empty() ? name : std::string(", ") + name;
  }
  throw std::invalid_argument(std::string(key) + "=" + std::string(text) + " is not one of " +
                              known);
}

struct HitNumberKey {
  const char* key;
  double min;
  double max;
  double HitParameters::*member;
};

// The sweep and decay times start at 0.1 rather than 0 because the synthesis divides by them.
constexpr std::array<HitNumberKey, 10> kHitNumberKeys = {{
    {"length_ms", 1, 3000, &HitParameters::lengthMs},
    {"tone_hz", 0, 8000, &HitParameters::toneHz},
    {"tone_end_hz", 0, 8000, &HitParameters::toneEndHz},
    {"sweep_ms", 0.1, 2000, &HitParameters::sweepMs},
    {"tone_decay_ms", 0.1, 5000, &HitParameters::toneDecayMs},
    {"tone_level", 0, 4, &HitParameters::toneLevel},
    {"noise_level", 0, 4, &HitParameters::noiseLevel},
    {"noise_decay_ms", 0.1, 5000, &HitParameters::noiseDecayMs},
    {"noise_cutoff_hz", 20, 20000, &HitParameters::noiseCutoffHz},
    {"drive", 0, 20, &HitParameters::drive},
}};

struct ToneNumberKey {
  const char* key;
  double min;
  double max;
  double ToneParameters::*member;
};

// Resonance stops at 0.9, which leaves a damping of 2 * (1 - 0.9) = 0.2; at 1 the damping would be
// zero and the filter would ring without dying away.
constexpr std::array<ToneNumberKey, 7> kToneNumberKeys = {{
    {"width", 0.02, 0.98, &ToneParameters::width},
    {"width_end", 0.02, 0.98, &ToneParameters::widthEnd},
    {"detune_level", 0, 2, &ToneParameters::detuneLevel},
    {"cutoff_start", 0, 256, &ToneParameters::cutoffStart},
    {"cutoff", 0, 256, &ToneParameters::cutoff},
    {"resonance", 0, 0.9, &ToneParameters::resonance},
    {"sustain", 0, 1, &ToneParameters::sustain},
}};

struct ToneWholeKey {
  const char* key;
  double min;
  double max;
  int ToneParameters::*member;
};

// Kept apart from the other tone keys because these are int members and must be whole. A cycle and
// a loop have a minimum above zero since both are used as divisors.
constexpr std::array<ToneWholeKey, 4> kToneWholeKeys = {{
    {"cycle", 8, 512, &ToneParameters::cycleSamples},
    {"loop_cycles", 1, 256, &ToneParameters::loopCycles},
    {"detune", 0, 64, &ToneParameters::detuneCycles},
    {"head_cycles", 0, 4096, &ToneParameters::headCycles},
}};

constexpr std::array<std::pair<const char*, Waveform>, 4> kWaveforms = {{
    {"saw", Waveform::Saw},
    {"square", Waveform::Square},
    {"triangle", Waveform::Triangle},
    {"sine", Waveform::Sine},
}};

constexpr std::array<std::pair<const char*, NoiseFilter>, 4> kNoiseFilters = {{
    {"white", NoiseFilter::White},
    {"low", NoiseFilter::LowPass},
    {"high", NoiseFilter::HighPass},
    {"band", NoiseFilter::BandPass},
}};

// Returns false for an unknown key, leaving the caller to report it; a known key with a bad value
// throws instead.
bool setHitParameter(HitParameters& hit, std::string_view key, std::string_view value) {
  for (const HitNumberKey& entry : kHitNumberKeys) {
    if (key == entry.key) {
      hit.*entry.member = parseNumber(key, value, entry.min, entry.max);
      return true;
    }
  }
  if (key == "noise") {
    hit.noiseFilter = parseChoice(key, value, kNoiseFilters);
  } else if (key == "seed") {
    hit.seed = static_cast<std::uint32_t>(parseWhole(key, value, 1, 2147483647.0));
  } else {
    return false;
  }
  return true;
}

bool setToneParameter(ToneParameters& tone, std::string_view key, std::string_view value) {
  for (const ToneNumberKey& entry : kToneNumberKeys) {
    if (key == entry.key) {
      tone.*entry.member = parseNumber(key, value, entry.min, entry.max);
      return true;
    }
  }
  for (const ToneWholeKey& entry : kToneWholeKeys) {
    if (key == entry.key) {
      tone.*entry.member = parseWhole(key, value, entry.min, entry.max);
      // Module samples are measured in two-byte words. An even cycle makes the head, the loop
      // start and the loop length even too, as all are whole multiples of it.
      if (key == "cycle" && tone.cycleSamples % 2 != 0) {
        throw std::invalid_argument("cycle=" + std::string(value) + " must be even");
      }
      return true;
    }
  }
  if (key == "wave") {
    tone.wave = parseChoice(key, value, kWaveforms);
    return true;
  }
  return false;
}

// One period of the waveform at phase 0..1, centred on zero.
double oscillator(Waveform wave, double phase, double width) {
  switch (wave) {
    case Waveform::Saw:
      return 2.0 * phase - 1.0;
    case Waveform::Square:
      // Subtracting the mean removes the offset an uneven pulse would have. At width 0.25 the
      // levels become 1.5 and -0.5, which average 0.25 * 1.5 - 0.75 * 0.5 = 0. This also keeps a
      // width sweep from shifting the whole wave up and down.
      return (phase < width ? 1.0 : -1.0) - (2.0 * width - 1.0);
    case Waveform::Triangle:
      return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Waveform::Sine:
      return std::sin(2.0 * kPi * phase);
  }
  return 0.0;
}

// Scales the sound so its loudest sample reaches peak × 127 and rounds it to signed bytes.
std::vector<std::int8_t> toPcm(const std::vector<double>& sound, double peak) {
  double loudest = 0.0;
  for (const double value : sound) {
    loudest = std::max(loudest, std::fabs(value));
  }
  // Silence has no loudest sample to divide by, so it gets scale 0 and stays zero. With a loudest
  // value of 2 and peak 1 the scale is 63.5, so a value of -1 becomes -64 after rounding.
  const double scale = loudest > 0.0 ? peak * 127.0 / loudest : 0.0;
  std::vector<std::int8_t> pcm;
  pcm.reserve(sound.size());
  for (const double value : sound) {
    // Clamping before the cast keeps the value within what a signed byte can hold.
    const double scaled = std::clamp(std::round(value * scale), -128.0, 127.0);
    pcm.push_back(static_cast<std::int8_t>(scaled));
  }
  return pcm;
}

// Rounds up to a whole number of two-byte words: 100.2 becomes 101 and then 102.
std::size_t evenSampleCount(double samples) {
  const auto count = static_cast<std::size_t>(std::ceil(samples));
  return count + count % 2;
}

// Each sample is the sum of tone and noise, then driven, then faded, in that order. The drive
// therefore sees the decaying level, and distortion lessens as the sound dies away.
ModSample synthesiseHit(const Instrument& instrument) {
  const HitParameters& hit = instrument.hit;
  const double rateHz = playbackRateHzOfNote(instrument.noteIndex);
  const std::size_t count = evenSampleCount(hit.lengthMs * rateHz / 1000.0);
  const double fadeSamples = kHitFadeOutMs * rateHz / 1000.0;
  NoiseGenerator noise(hit.seed);
  StateVariableFilter noiseFilter;
  std::vector<double> sound(count);
  double tonePhase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double timeMs = static_cast<double>(i) * 1000.0 / rateHz;
    double value = 0.0;
    if (hit.toneHz > 0.0) {
      // The pitch falls exponentially towards its end. From 150 to 50 Hz with a 30 ms sweep, it is
      // 50 + 100 * 0.368, about 87 Hz, after 30 ms.
      const double toneHz = hit.toneEndHz > 0.0
                                ? hit.toneEndHz + (hit.toneHz - hit.toneEndHz) *
                                                      std::exp(-timeMs / hit.sweepMs)
                                : hit.toneHz;
      value += hit.toneLevel * std::exp(-timeMs / hit.toneDecayMs) *
               std::sin(2.0 * kPi * tonePhase);
      // The phase is accumulated because the frequency changes; computing it as time times current
      // frequency would bend the glide. Only the fraction is kept, as the sine repeats every whole
      // cycle.
      tonePhase += toneHz / rateHz;
      tonePhase -= std::floor(tonePhase);
    }
    if (hit.noiseLevel > 0.0) {
      const double white = noise.nextSigned();
      const double cutoff = hit.noiseCutoffHz / rateHz;
      const StateVariableFilter::Outputs filtered =
          noiseFilter.step(white, cutoff, kNoiseFilterDamping);
      const double coloured = hit.noiseFilter == NoiseFilter::LowPass    ? filtered.low
                              : hit.noiseFilter == NoiseFilter::HighPass ? filtered.high
                              : hit.noiseFilter == NoiseFilter::BandPass ? filtered.band
                                                                         : white;
      value += hit.noiseLevel * std::exp(-timeMs / hit.noiseDecayMs) * coloured;
    }
    if (hit.drive > 0.0) {
      // Dividing by tanh(drive) keeps an input of 1 at 1 while raising quieter values: with drive
      // 2, 0.5 becomes 0.762 / 0.964, about 0.79.
      value = std::tanh(hit.drive * value) / std::tanh(hit.drive);
    }
    // Reaches zero on the last sample, so a sound that has not fully decayed ends without a click.
    const double samplesLeft = static_cast<double>(count - 1 - i);
    sound[i] = value * std::min(1.0, samplesLeft / fadeSamples);
  }
  ModSample sample;
  sample.pcm = toPcm(sound, instrument.peak);
  // Both indexes exist because a positive length rounds up to at least two samples.
  sample.pcm[0] = 0;  // a sample that plays once starts with a silent word, as trackers expect
  sample.pcm[1] = 0;
  return sample;
}

// A glide from `from` to `to` over progress 0..1 that arrives with zero slope.
double easeTowards(double from, double to, double progress) {
  // Halfway from 1 to 0.5 this gives 0.5 + 0.5 * 0.25 = 0.625: most of the change comes early, and
  // the end joins a constant level without a corner.
  const double remaining = 1.0 - progress;
  return to + (from - to) * remaining * remaining;
}

// Lays out the head, then any settling passes, then the loop itself, all in whole cycles so the
// main oscillator runs on unbroken from one part to the next.
ModSample synthesiseTone(const Instrument& instrument) {
  const ToneParameters& tone = instrument.tone;
  const std::size_t cycle = static_cast<std::size_t>(tone.cycleSamples);
  const std::size_t loopCycles = static_cast<std::size_t>(tone.loopCycles);
  const std::size_t loopSamples = cycle * loopCycles;
  const std::size_t headSamples = cycle * static_cast<std::size_t>(tone.headCycles);
  // The loop is preceded by enough of itself for the filter to settle, so that it repeats
  // without a seam.
  const std::size_t settlePasses =
      tone.cutoff > 0.0 ? (kSettleCycles + loopCycles - 1) / loopCycles : 0;
  const std::size_t count = headSamples + (settlePasses + 1) * loopSamples;
  // The second oscillator fits a whole number of cycles into the loop, which is what lets it
  // repeat exactly. With 16 loop cycles and a detune of 1 it makes 17 cycles while the first makes
  // 16.
  const std::size_t detunedCycles = loopCycles + static_cast<std::size_t>(tone.detuneCycles);
  const double cutoffStart = tone.cutoffStart > 0.0 ? tone.cutoffStart : tone.cutoff;
  // Resonance 0 gives damping 2, which has no peak.
  const double damping = 2.0 * (1.0 - tone.resonance);
  // A quarter-cycle fade-in spares the first byte's click; only a head has room for it.
  const std::size_t attackSamples = std::min(cycle / 4, headSamples);

  StateVariableFilter filter;
  std::vector<double> sound(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool inHead = i < headSamples;
    // Past the head the progress is fixed at 1, so cutoff and level stay constant through the
    // loop. The test also avoids dividing by zero when there is no head.
    const double headProgress =
        inHead ? static_cast<double>(i) / static_cast<double>(headSamples) : 1.0;
    const double loopProgress =
        inHead ? 0.0
               : static_cast<double>((i - headSamples) % loopSamples) /
                     static_cast<double>(loopSamples);
    // The width moves to its end value at the middle of the loop and back again, so it meets its
    // starting value at the seam. During the head it stays at the starting width.
    const double width =
        tone.width + (tone.widthEnd - tone.width) * (1.0 - std::fabs(2.0 * loopProgress - 1.0));
    // Phases from the sample index, so every pass through the loop is the same to the bit.
    const double phase = static_cast<double>(i % cycle) / static_cast<double>(cycle);
    const double detunedPhase = static_cast<double>((i * detunedCycles) % loopSamples) /
                                static_cast<double>(loopSamples);
    double value = oscillator(tone.wave, phase, width);
    if (tone.detuneLevel > 0.0) {
      value += tone.detuneLevel * oscillator(tone.wave, detunedPhase, width);
    }
    if (tone.cutoff > 0.0) {
      const double harmonics = easeTowards(cutoffStart, tone.cutoff, headProgress);
      // One harmonic of the note is 1 / cycle cycles per sample, so 8 harmonics at a cycle of 32
      // give a cutoff of 0.25.
      value = filter.step(value, harmonics / static_cast<double>(cycle), damping).low;
    }
    const double level = easeTowards(1.0, tone.sustain, headProgress);
    const double attack =
        i < attackSamples ? static_cast<double>(i) / static_cast<double>(attackSamples) : 1.0;
    sound[i] = value * level * attack;
  }
  ModSample sample;
  sample.pcm = toPcm(sound, instrument.peak);
  // Only the last pass is looped; the head and settling passes before it play once. Samples are
  // one byte each, so sample counts serve as byte counts.
  sample.loopStartBytes = count - loopSamples;
  sample.loopLengthBytes = loopSamples;
  return sample;
}

}  // namespace

// Keys shared by both kinds are tried first; the rest go to the table of the instrument's own
// kind, so a tone key on a hit is an error rather than silently ignored.
void setInstrumentParameter(Instrument& instrument, std::string_view key, std::string_view value) {
  if (key == "volume") {
    instrument.volume = parseWhole(key, value, 0, 64);
  } else if (key == "peak") {
    instrument.peak = parseNumber(key, value, 0.05, 1.0);
  } else if (key == "note") {
    instrument.noteIndex = noteIndexOfName(value);
  } else {
    const bool known = instrument.kind == SoundKind::Hit
                           ? setHitParameter(instrument.hit, key, value)
                           : setToneParameter(instrument.tone, key, value);
    if (!known) {
      throw std::invalid_argument("'" + std::string(key) + "' is not a parameter of a " +
                                  (instrument.kind == SoundKind::Hit ? "hit" : "tone"));
    }
  }
}

ModSample synthesiseSample(const Instrument& instrument) {
  ModSample sample =
      instrument.kind == SoundKind::Hit ? synthesiseHit(instrument) : synthesiseTone(instrument);
  // The size is known only after synthesis, as it depends on several parameters together: values
  // each within range can still multiply to too long a sample.
  if (sample.pcm.size() > kModMaxSampleBytes) {
    throw std::invalid_argument("the sample of " + instrument.name + " takes " +
                                std::to_string(sample.pcm.size()) + " bytes, more than " +
                                std::to_string(kModMaxSampleBytes));
  }
  // The module format gives a sample name 22 bytes, so a longer name is cut while the error above
  // still shows it in full.
  sample.name = instrument.name.substr(0, 22);
  sample.volume = instrument.volume;
  return sample;
}

}  // namespace quill::tools

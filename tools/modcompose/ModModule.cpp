/*
 * Writes a module as the bytes of a ProTracker .mod file and converts note indices to Amiga
 * periods and sample rates. encodeModFile first checks the counts and the order list, then appends
 * each part in the fixed order of the format: title, sample headers, order table, tag, patterns,
 * sample data. Samples and cells are checked as they are written, so a fault can throw midway; the
 * half-built vector is then dropped.
 */
#include "modcompose/ModModule.h"

#include <stdexcept>

namespace quill::tools {

namespace {

// Amiga periods for finetune 0, three octaves from C-1.
constexpr std::array<std::uint16_t, kModNoteCount> kAmigaPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // C-3 .. B-3
};

constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kSampleNameBytes = 22;
constexpr int kRestartByte = 127;  // what ProTracker writes; players restart at order 0

// Pads with zero bytes and would cut longer text, so callers check lengths first. A text that
// fills the width gets no closing zero.
void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
}

// Keeps the low 16 bits. A sample of 1000 bytes is 500 words, 0x01F4, written as 01 F4.
void putWordBigEndian(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Evenness matters because the header stores halves, and an odd byte would be lost without notice.
void checkSample(const ModSample& sample) {
  if (sample.name.size() > kSampleNameBytes) {
    throw std::invalid_argument("sample name longer than 22 characters: " + sample.name);
  }
  if (sample.pcm.size() % 2 != 0 || sample.pcm.size() > kModMaxSampleBytes) {
    throw std::invalid_argument("sample " + sample.name + " has an odd or too large length");
  }
  if (sample.volume < 0 || sample.volume > 64) {
    throw std::invalid_argument("sample " + sample.name + " has a volume outside 0..64");
  }
  if (sample.loopStartBytes % 2 != 0 || sample.loopLengthBytes % 2 != 0 ||
      sample.loopStartBytes + sample.loopLengthBytes > sample.pcm.size()) {
    throw std::invalid_argument("sample " + sample.name + " has a loop outside its data");
  }
}

void putSampleHeader(std::vector<std::uint8_t>& out, const ModSample& sample) {
  putText(out, sample.name, kSampleNameBytes);
  putWordBigEndian(out, sample.pcm.size() / 2);
  out.push_back(0);  // finetune 0
  out.push_back(static_cast<std::uint8_t>(sample.volume));
  if (sample.loopLengthBytes == 0) {
    putWordBigEndian(out, 0);
    putWordBigEndian(out, 1);  // one word: "no loop"
  } else {
    putWordBigEndian(out, sample.loopStartBytes / 2);
    putWordBigEndian(out, sample.loopLengthBytes / 2);
  }
}

// A cell is four bytes, with the sample number split around the 12-bit period. C-2 (period 428,
// 0x1AC) on sample 17 (0x11) with effect C20 gives 11 AC 1C 20. Period 0 stands for no note.
void putCell(std::vector<std::uint8_t>& out, const ModCell& cell, std::size_t sampleCount) {
  const int period = cell.noteIndex < 0 ? 0 : amigaPeriodOfNote(cell.noteIndex);
  if (cell.sampleNumber < 0 || static_cast<std::size_t>(cell.sampleNumber) > sampleCount || cell.effect < 0 ||
      cell.effect > 0xF || cell.effectParam < 0 || cell.effectParam > 0xFF) {
    throw std::invalid_argument("pattern cell outside the format's ranges");
  }
  out.push_back(static_cast<std::uint8_t>((cell.sampleNumber & 0xF0) | (period >> 8)));
  out.push_back(static_cast<std::uint8_t>(period & 0xFF));
  out.push_back(static_cast<std::uint8_t>(((cell.sampleNumber & 0x0F) << 4) | cell.effect));
  out.push_back(static_cast<std::uint8_t>(cell.effectParam));
}

}  // namespace

std::uint16_t amigaPeriodOfNote(int noteIndex) {
  if (noteIndex < 0 || noteIndex >= kModNoteCount) {
    throw std::invalid_argument("note index outside C-1..B-3");
  }
  return kAmigaPeriods[static_cast<std::size_t>(noteIndex)];
}

double playbackRateHzOfNote(int noteIndex) { return kAmigaPalClockHz / amigaPeriodOfNote(noteIndex); }

std::vector<std::uint8_t> encodeModFile(const ModModule& module) {
  if (module.title.size() > kTitleBytes) {
    throw std::invalid_argument("module title longer than 20 characters");
  }
  if (module.samples.size() > kModSampleSlots) {
    throw std::invalid_argument("more than 31 samples");
  }
  if (module.orders.empty() || module.orders.size() > kModOrderSlots) {
    throw std::invalid_argument("the order list must hold 1..128 entries");
  }
  // The highest number plus one must equal the pattern count. With orders 0 1 0 exactly two
  // patterns are allowed; the 1024 bytes of a third would be taken for the start of the sample
  // data.
  int highestPattern = -1;
  for (const int pattern : module.orders) {
    if (pattern < 0 || static_cast<std::size_t>(pattern) >= module.patterns.size()) {
      throw std::invalid_argument("the order list names a pattern that does not exist");
    }
    highestPattern = pattern > highestPattern ? pattern : highestPattern;
  }
  // Players read as many patterns as the highest order entry implies, then the samples.
  if (static_cast<std::size_t>(highestPattern) + 1 != module.patterns.size()) {
    throw std::invalid_argument("the highest pattern is not in the order list");
  }
  if (module.patterns.size() > 100) {  // ProTracker's own limit, kept for old players
    throw std::invalid_argument("more than 100 patterns");
  }

  std::vector<std::uint8_t> out;
  putText(out, module.title, kTitleBytes);
  // All 31 headers are written, 30 bytes each, so the order count always falls at byte 950. An
  // unused slot has length 0.
  for (std::size_t slot = 0; slot < kModSampleSlots; ++slot) {
    if (slot < module.samples.size()) {
      checkSample(module.samples[slot]);
      putSampleHeader(out, module.samples[slot]);
    } else {
      putSampleHeader(out, ModSample{});
    }
  }
  out.push_back(static_cast<std::uint8_t>(module.orders.size()));
  out.push_back(kRestartByte);
  // The table keeps its 128 bytes whatever the song's length; the count above tells how many are
  // played.
  for (std::size_t slot = 0; slot < kModOrderSlots; ++slot) {
    out.push_back(slot < module.orders.size() ? static_cast<std::uint8_t>(module.orders[slot]) : 0);
  }
  putText(out, "M.K.", 4);
  for (const ModPattern& pattern : module.patterns) {
    for (const ModRow& row : pattern) {
      for (const ModCell& cell : row) {
        putCell(out, cell, module.samples.size());
      }
    }
  }
  // Samples follow one another with no separators, in header order; a player finds each by adding
  // up the lengths in the headers.
  for (const ModSample& sample : module.samples) {
    for (const std::int8_t value : sample.pcm) {
      out.push_back(static_cast<std::uint8_t>(value));
    }
  }
  return out;
}

}  // namespace quill::tools

#include "host/present/Typematic.h"

namespace quill {
namespace {

// Pause sends its make and break codes together and never repeats.
constexpr PcKey kPause{0x45, true};

}  // namespace

void Typematic::press(PcKey key, std::uint64_t nowUs) {
  repeating_ = !(key == kPause);
  key_ = key;
  pressUs_ = nowUs;
  repeatsSent_ = 0;
}

void Typematic::release(PcKey key) {
  if (repeating_ && key == key_) repeating_ = false;
}

std::optional<std::uint64_t> Typematic::nextRepeatUs() const {
  if (!repeating_) return std::nullopt;
  // Counted from the press, rounded to the nearest microsecond, so that
  // rounding does not add up over a long hold.
  std::uint64_t sinceFirstUs = (repeatsSent_ * kPeriodNumeratorUs + kPeriodDenominator / 2) / kPeriodDenominator;
  return pressUs_ + kDelayUs + sinceFirstUs;
}

}  // namespace quill

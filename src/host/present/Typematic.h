// The keyboard's own key repeat (typematic), as both hosts drive it.
//
// Provides: the power-on default of the keyboard: the key pressed last sends
// its make code again 500 ms after the press and then 10.9 times a second,
// until it is released. A newer press takes the repeat over; releasing any
// other key leaves it going. Pause sends no repeats and ends the current one.
// Leaves out: rates set by the program (command F3h), which the magazine
// never sends.
#pragma once

#include <cstdint>
#include <optional>

#include "host/Host.h"

namespace quill {

class Typematic {
 public:
  static constexpr std::uint64_t kDelayUs = 500'000;
  // The period is 1/10.9 s: kPeriodNumeratorUs / kPeriodDenominator.
  static constexpr std::uint64_t kPeriodNumeratorUs = 10'000'000;
  static constexpr std::uint64_t kPeriodDenominator = 109;

  // A make code from the host's keyboard (not the host's own repeats).
  void press(PcKey key, std::uint64_t nowUs);
  // A break code.
  void release(PcKey key);

  // When the next repeat is due; nullopt when no key repeats.
  std::optional<std::uint64_t> nextRepeatUs() const;
  // The key that repeats; meaningful while nextRepeatUs() has a value.
  PcKey repeatingKey() const { return key_; }
  // The host has sent the repeat that was due; the next one follows.
  void repeatDelivered() { ++repeatsSent_; }

 private:
  bool repeating_ = false;
  PcKey key_;
  std::uint64_t pressUs_ = 0;
  std::uint64_t repeatsSent_ = 0;
};

}  // namespace quill

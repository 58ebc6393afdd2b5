// A PC's input that takes whatever a host delivers and keeps none of it, for
// the tests of a host's other parts.
#pragma once

#include <cstdint>

#include "host/Host.h"

namespace quill {

class NoInput final : public MachineInput {
 public:
  void keyboardEvent(PcKey, bool) override {}
  void mouseMoved(int, int) override {}
  void mouseButtons(std::uint8_t) override {}
  void closeRequested() override {}
};

}  // namespace quill

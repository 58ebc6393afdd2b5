/*
 * Colour registers and frame-buffer bytes are written through the emulated PC, either in whole
 * blocks or one pixel at a time.
 */
#include "display/Palette.h"

#include <cstring>

#include "platform/Pc.h"

namespace quill {

void setPalette(Pc& pc, const Palette& palette) {
  pc.trace().call("setPalette", {});
  pc.writeDacBlock(0, 256, palette.data());
}

void readPaletteBlock(Pc& pc, PaletteSnapshot& snapshot) {
  pc.trace().call("readPaletteBlock", {});
  pc.readDacBlock(0, 64, snapshot.rgb.data());
}

void fadePalette(Pc& pc, PaletteSnapshot snapshot, bool fadeOut) {
  pc.trace().call("fadePalette", {fadeOut ? "out" : "in"});
  std::array<std::uint8_t, 192> step{};
  for (int i = 0; i < kFadeSteps; ++i) {
    // The scale runs 25 to 0 going out and 0 to 25 coming in; 25 reproduces the snapshot exactly
    // and 0 gives black.
    const int k = fadeOut ? kFadeSteps - 1 - i : i;
    for (std::size_t j = 0; j < step.size(); ++j) step[j] = fadeComponent(snapshot.rgb[j], k);
    pc.writeDacBlock(0, 64, step.data());
    pc.delayMs(kFadeStepMs);
  }
}

void putPixel(Pc& pc, std::int16_t x, std::int16_t y, std::uint8_t colour) {
  // The cast wraps: x 320 on row 0 lands at the start of row 1, and (0, -1) becomes 65216, which
  // the next test drops.
  const auto offset = static_cast<std::uint16_t>(y * 320 + x);
  if (offset < kFrameBufferBytes) pc.frameBuffer()[offset] = colour;
}

void showImage(Pc& pc, const FullScreenImage& image) {
  pc.trace().call("showImage", {image.name});
  std::memcpy(pc.frameBuffer(), image.pixels, kFrameBufferBytes);
}

}  // namespace quill

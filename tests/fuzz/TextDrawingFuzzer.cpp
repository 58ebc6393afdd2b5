// The 6x6 font's renderer on any text at any position, and the article page
// drawing for any section and page. Input: x and y (two bytes each, low
// first), the section (one byte), the page (two bytes), then the text. Only
// the text reds may appear on the black screen, and the colour cycle stays in
// them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzHost.h"
#include "content/IssueContent.h"
#include "display/BitmapFont.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/Pc.h"
#include "sections/ArticleCatalogue.h"

namespace {

std::int16_t word(const std::uint8_t* bytes) { return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 7;
  if (size < kHeader) return 0;
  quill::fuzz::FuzzHost host;
  quill::Pc pc(host, {});
  pc.setVideoMode(0x13);
  std::fill_n(pc.frameBuffer(), quill::kFrameBufferBytes, 0);
  quill::MagazineState state;
  const std::string_view text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  quill::drawText(pc, quill::content::bitmapFont, state.textColours, word(data), word(data + 2), text);
  quill::drawArticlePage(pc, state, data[4], word(data + 5));
  const bool onlyTextColours = std::all_of(
      pc.frameBuffer(), pc.frameBuffer() + quill::kFrameBufferBytes,
      [](std::uint8_t c) { return c == 0 || (c >= quill::kFirstTextColour && c <= quill::kLastTextColour); });
  const auto& cycle = state.textColours;
  if (!onlyTextColours || cycle.colour < quill::kFirstTextColour || cycle.colour > quill::kLastTextColour ||
      (cycle.phase != 1 && cycle.phase != 2)) {
    std::abort();
  }
  return 0;
}

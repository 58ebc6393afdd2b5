/*
 * Expands a run-length coded text screen in one pass over the stream. Each code either changes the
 * state of a small writer (cell position, start of the current line, attribute in force) or stores
 * cells using that state, so the order of codes matters.
 */
#include "display/Crunch.h"

#include "platform/Pc.h"

namespace quill {
namespace {

class CellWriter {
 public:
  CellWriter(std::uint8_t* cells, std::uint32_t start) : cells_(cells), position_(start), lineStart_(start) {}

  void put(std::uint8_t ch) {
    // The position moves on even when nothing is stored, so later characters of an overlong line
    // stay off the screen too.
    if (position_ < kTextScreenCells) {
      cells_[2 * position_] = ch;
      cells_[2 * position_ + 1] = attribute;
    }
    ++position_;
  }
  void run(int count, std::uint8_t ch) {
    for (int i = 0; i < count; ++i) put(ch);
  }
  void newLine() {
    lineStart_ += 80;
    position_ = lineStart_;
  }

  std::uint8_t attribute = 0;

 private:
  std::uint8_t* cells_;
  std::uint32_t position_;
  std::uint32_t lineStart_;
};

}  // namespace

void decodeCrunched(const std::uint8_t* source, std::uint16_t length, std::uint8_t* cells, std::uint16_t destination) {
  CellWriter out(cells, destination);
  std::uint32_t remaining = length;
  while (remaining > 0) {
    const std::uint8_t code = *source;
    // Tested before source[1] and source[2] are touched, so no read goes past the stream.
    if ((code == 25 && remaining < 2) || (code == 26 && remaining < 3)) return;
    std::uint32_t taken = 1;
    if (code < 16) {
      out.attribute = static_cast<std::uint8_t>((out.attribute & 0xF0) | code);
    } else if (code < 24) {
      // The mask keeps blink and foreground: attribute 0x87 with code 17 becomes 0x97.
      out.attribute = static_cast<std::uint8_t>((out.attribute & 0x8F) | ((code - 16) << 4));
    } else if (code == 24) {
      out.newLine();
    } else if (code == 25) {
      out.run(source[1] + 1, ' ');
      taken = 2;
    } else if (code == 26) {
      out.run(source[1] + 1, source[2]);
      taken = 3;
    } else if (code == 27) {
      out.attribute ^= 0x80;
    } else if (code >= 32) {
      out.put(code);
    }
    source += taken;
    remaining -= taken;
  }
}

void uncrunchScreen(Pc& pc, const CrunchedScreen& screen, std::uint16_t destination) {
  pc.trace().call("uncrunchScreen", {screen.name});
  decodeCrunched(screen.bytes, screen.length, pc.textBuffer(), destination);
}

}  // namespace quill

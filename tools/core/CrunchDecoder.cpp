/*
 * Replays a crunched stream onto a growing screen, byte by byte, with a current attribute, a
 * running cell index and the start of the current line as its state. Colour codes change only the
 * attribute, and store stamps it on each cell written afterwards.
 */
#include "core/CrunchDecoder.h"

#include "core/CrunchCodes.h"

namespace quill::tools {
namespace {

// Good for one stream: decode moves the result out and does not reset the state.
class Decoder {
 public:
  DecodedStream decode(const std::vector<std::uint8_t>& stream) {
    std::size_t at = 0;
    while (at < stream.size()) {
      const std::uint8_t code = stream[at];
      const std::size_t remaining = stream.size() - at;
      // Tested before the operands are read, so a run cut short never reads past the end.
      if ((code == crunch::kSpaceRun && remaining < 2) || (code == crunch::kCharacterRun && remaining < 3)) {
        result_.cutShortOffset = at;
        break;
      }
      if (code <= crunch::kLastForeground) {
        attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF0) | code);
      } else if (code <= crunch::kLastBackground) {
        // Keeps blink and foreground: 0x07 with code 17 becomes 0x17.
        attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((code - crunch::kFirstBackground) << 4));
      } else if (code == crunch::kNewLine) {
        newLine();
      } else if (code == crunch::kSpaceRun) {
        store(' ', stream[at + 1] + 1);
        at += 1;
      } else if (code == crunch::kCharacterRun) {
        store(stream[at + 2], stream[at + 1] + 1);
        at += 2;
      } else if (code == crunch::kBlinkToggle) {
        attribute_ ^= 0x80;
      } else if (code <= crunch::kLastNoOp) {
        result_.noOpOffsets.push_back(at);
      } else {
        store(code, 1);
      }
      ++at;
    }
    // The last line has no new line code, so cellsPerLine ends with newLineCount + 1 entries.
    result_.cellsPerLine.push_back(static_cast<int>(position_ - lineStart_));
    return std::move(result_);
  }

 private:
  void newLine() {
    result_.cellsPerLine.push_back(static_cast<int>(position_ - lineStart_));
    ++result_.newLineCount;
    // Counts from the line's start, so after 90 cells the next line begins at 80 and overwrites
    // ten.
    lineStart_ += kScreenColumns;
    position_ = lineStart_;
  }

  void store(std::uint8_t character, int cells) {
    for (int i = 0; i < cells; ++i, ++position_) {
      const std::size_t row = position_ / kScreenColumns;
      while (result_.screen.rows.size() <= row) {
        result_.screen.rows.emplace_back();
      }
      result_.screen.rows[row][position_ % kScreenColumns] = ArtCell{character, attribute_, true};
    }
  }

  DecodedStream result_;
  std::uint8_t attribute_ = 0;
  std::size_t position_ = 0;
  std::size_t lineStart_ = 0;
};

}  // namespace

DecodedStream decodeCrunched(const std::vector<std::uint8_t>& stream) { return Decoder().decode(stream); }

}  // namespace quill::tools

#include "core/TextArt.h"

namespace quill::tools {
namespace {

constexpr std::uint8_t kBackgroundMask = 0x70;

// What a cell shows once a cleared screen's blanks stand in for cells nobody wrote.
bool showsBlank(const ArtCell& cell) { return !cell.written || isBlankGlyph(cell.character); }

std::uint8_t shownBackground(const ArtCell& cell) { return cell.written ? (cell.attribute & kBackgroundMask) : 0; }

}  // namespace

bool isBlankGlyph(std::uint8_t character) { return character == 0 || character == ' ' || character == 0xFF; }

bool looksCleared(const ArtCell& cell) { return showsBlank(cell) && shownBackground(cell) == 0; }

bool looksSame(const ArtCell& a, const ArtCell& b) {
  if (showsBlank(a) || showsBlank(b)) {
    return showsBlank(a) && showsBlank(b) && shownBackground(a) == shownBackground(b);
  }
  return a.character == b.character && a.attribute == b.attribute;
}

}  // namespace quill::tools

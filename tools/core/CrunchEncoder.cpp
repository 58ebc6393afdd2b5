#include "core/CrunchEncoder.h"

#include "core/CrunchCodes.h"

namespace quill::tools {
namespace {

constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBackgroundMask = 0x70;
constexpr std::uint8_t kBlinkMask = 0x80;

// A cell as the stream has to produce it. For blank glyphs only the background shows, so the
// foreground and blink are left as they happen to be.
struct CellNeed {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0;
  bool blank = true;

  bool operator==(const CellNeed& other) const {
    return character == other.character && blank == other.blank &&
           (blank ? (attribute & kBackgroundMask) == (other.attribute & kBackgroundMask)
                  : attribute == other.attribute);
  }
};

CellNeed needOf(const ArtCell& cell) {
  if (!cell.written) {
    return CellNeed{' ', 0, true};
  }
  return CellNeed{cell.character, cell.attribute, isBlankGlyph(cell.character)};
}

// Index past the last cell that does not look cleared (0 for a row that looks empty).
int usedWidth(const ArtRow& row) {
  int width = kScreenColumns;
  while (width > 0 && looksCleared(row[static_cast<std::size_t>(width - 1)])) {
    --width;
  }
  return width;
}

// The foreground of the first character that is not a blank (light grey when there is none).
std::uint8_t firstVisibleForeground(const TextArt& art) {
  for (const ArtRow& row : art.rows) {
    for (const ArtCell& cell : row) {
      if (cell.written && !isBlankGlyph(cell.character)) {
        return cell.attribute & kForegroundMask;
      }
    }
  }
  return 7;
}

class Encoder {
 public:
  std::vector<std::uint8_t> encode(const TextArt& art) {
    openStream(art);
    for (const ArtRow& row : art.rows) {
      encodeRow(row);
      out_.push_back(crunch::kNewLine);
    }
    return std::move(out_);
  }

 private:
  void openStream(const TextArt& art) {
    const std::uint8_t foreground = firstVisibleForeground(art);
    out_.push_back(foreground);
    out_.push_back(crunch::kFirstBackground);
    attribute_ = foreground;
  }

  void encodeRow(const ArtRow& row) {
    const int width = usedWidth(row);
    int column = 0;
    while (column < width) {
      const CellNeed need = needOf(row[static_cast<std::size_t>(column)]);
      int runEnd = column + 1;
      while (runEnd < width && needOf(row[static_cast<std::size_t>(runEnd)]) == need) {
        ++runEnd;
      }
      setAttributeFor(need);
      emitRun(need.character, runEnd - column);
      column = runEnd;
    }
  }

  void setAttributeFor(const CellNeed& need) {
    if (!need.blank && (need.attribute & kForegroundMask) != (attribute_ & kForegroundMask)) {
      out_.push_back(need.attribute & kForegroundMask);
      attribute_ = static_cast<std::uint8_t>((attribute_ & ~kForegroundMask) | (need.attribute & kForegroundMask));
    }
    if ((need.attribute & kBackgroundMask) != (attribute_ & kBackgroundMask)) {
      out_.push_back(static_cast<std::uint8_t>(crunch::kFirstBackground + ((need.attribute & kBackgroundMask) >> 4)));
      attribute_ = static_cast<std::uint8_t>((attribute_ & ~kBackgroundMask) | (need.attribute & kBackgroundMask));
    }
    if (!need.blank && (need.attribute & kBlinkMask) != (attribute_ & kBlinkMask)) {
      out_.push_back(crunch::kBlinkToggle);
      attribute_ ^= kBlinkMask;
    }
  }

  // Runs pay off from 3 spaces (2 bytes) or 4 other characters (3 bytes); characters below 32
  // can only be stored through a run code.
  void emitRun(std::uint8_t character, int cells) {
    while (cells > 0) {
      const int chunk = cells < crunch::kMaxRunCells ? cells : crunch::kMaxRunCells;
      const auto count = static_cast<std::uint8_t>(chunk - 1);
      if (character == ' ' && chunk >= 3) {
        out_.push_back(crunch::kSpaceRun);
        out_.push_back(count);
      } else if (character < crunch::kFirstCharacter || chunk >= 4) {
        out_.push_back(crunch::kCharacterRun);
        out_.push_back(count);
        out_.push_back(character);
      } else {
        out_.insert(out_.end(), static_cast<std::size_t>(chunk), character);
      }
      cells -= chunk;
    }
  }

  std::vector<std::uint8_t> out_;
  std::uint8_t attribute_ = 0;
};

}  // namespace

std::vector<std::uint8_t> encodeCrunched(const TextArt& art) { return Encoder().encode(art); }

}  // namespace quill::tools

/*
 * Turns the bytes of a console font into glyph bitmaps and a map from characters to glyph numbers.
 * parsePsf picks the format by the leading magic bytes and hands over to that format's parser,
 * which reads the header, then the glyphs, then the Unicode table if the flags announce one. That
 * order matters, because the table readers stop at the number of glyphs already stored.
 * readGzipFile works on its own and yields bytes in the form parsePsf takes.
 */
#include "core/PsfFont.h"

#include <stdexcept>

#include <zlib.h>

namespace quill::tools {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr std::uint32_t kPsf2FlagHasTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;

// Needs at + 3 to lie inside bytes; the callers check the size first. Each byte is widened before
// its shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t readLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void readGlyphs(PsfFont& font, const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t count,
                std::size_t bytesPerGlyph) {
  // One check covers the whole block, so the loop's iterators stay in range: 256 glyphs of 16
  // bytes after a 4-byte header need 4100 bytes. Extra bytes are accepted, because a Unicode table
  // may follow.
  if (offset + count * bytesPerGlyph > bytes.size()) {
    throw std::runtime_error("font file is shorter than its glyphs");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset + i * bytesPerGlyph);
    font.glyphs.emplace_back(start, start + static_cast<std::ptrdiff_t>(bytesPerGlyph));
  }
}

void addMapping(PsfFont& font, char32_t codePoint, int glyph) {
  font.glyphOfCodePoint.emplace(codePoint, glyph);  // keeps the first glyph that claims it
}

void readPsf1Table(PsfFont& font, const std::vector<std::uint8_t>& bytes, std::size_t at) {
  int glyph = 0;
  bool inSequence = false;
  // Stops at the last glyph or at the end of the data, so a short table leaves the remaining
  // glyphs without characters. The bytes 41 00 FF FF 42 00 give U+0041 to glyph 0 and U+0042 to
  // glyph 1.
  while (at + 1 < bytes.size() && glyph < static_cast<int>(font.glyphs.size())) {
    const auto value = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    if (value == kPsf1Separator) {
      ++glyph;
      inSequence = false;
    } else if (value == kPsf1SequenceStart) {
      // Values from here to the separator form a combination of characters, which a map keyed by
      // single characters cannot hold, so they are read and dropped.
      inSequence = true;
    } else if (!inSequence) {
      addMapping(font, value, glyph);
    }
  }
}

// UTF-8 in the PSF2 table; a malformed byte ends the entry's characters.
void readPsf2Table(PsfFont& font, const std::vector<std::uint8_t>& bytes, std::size_t at) {
  int glyph = 0;
  bool inSequence = false;
  while (at < bytes.size() && glyph < static_cast<int>(font.glyphs.size())) {
    const std::uint8_t lead = bytes[at];
    // This marker and the next must be tested before decoding, or the lead-byte rule below would
    // take them for four-byte characters.
    if (lead == kPsf2Separator) {
      ++glyph;
      inSequence = false;
      ++at;
      continue;
    }
    if (lead == kPsf2SequenceStart) {
      inSequence = true;
      ++at;
      continue;
    }
    // The lead byte tells how many bytes follow, and the mask strips its length bits. For C3 B8,
    // extra is 1, the lead leaves 3, and 3 << 6 | 0x38 gives U+00F8.
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    if (at + static_cast<std::size_t>(extra) >= bytes.size()) {
      throw std::runtime_error("font's Unicode table is cut off");
    }
    for (int i = 1; i <= extra; ++i) {
      value = (value << 6) | (bytes[at + static_cast<std::size_t>(i)] & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    if (!inSequence) {
      addMapping(font, value, glyph);
    }
  }
}

PsfFont parsePsf1(const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kHeaderBytes = 4;
  PsfFont font;
  const std::uint8_t mode = bytes[2];
  font.widthPixels = 8;
  // At 8 pixels wide a row is one byte, so the height also serves as the size of a glyph in bytes.
  font.heightPixels = bytes[3];
  const std::size_t count = (mode & kPsf1Mode512) ? 512 : 256;
  readGlyphs(font, bytes, kHeaderBytes, count, static_cast<std::size_t>(font.heightPixels));
  font.hasUnicodeTable = (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
  if (font.hasUnicodeTable) {
    readPsf1Table(font, bytes, kHeaderBytes + count * static_cast<std::size_t>(font.heightPixels));
  }
  return font;
}

PsfFont parsePsf2(const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kHeaderBytes = 32;
  if (bytes.size() < kHeaderBytes) {
    throw std::runtime_error("font file is shorter than its header");
  }
  PsfFont font;
  const std::uint32_t headerSize = readLe32(bytes, 8);
  const std::uint32_t flags = readLe32(bytes, 12);
  const std::uint32_t count = readLe32(bytes, 16);
  const std::uint32_t bytesPerGlyph = readLe32(bytes, 20);
  font.heightPixels = static_cast<int>(readLe32(bytes, 24));
  font.widthPixels = static_cast<int>(readLe32(bytes, 28));
  // Bounds the glyph block to 65536 * 4096 bytes, 256 MiB, before the two values are multiplied.
  if (count > 65536 || bytesPerGlyph > 4096) {
    throw std::runtime_error("font header is implausible");
  }
  readGlyphs(font, bytes, headerSize, count, bytesPerGlyph);
  font.hasUnicodeTable = (flags & kPsf2FlagHasTable) != 0;
  if (font.hasUnicodeTable) {
    readPsf2Table(font, bytes, headerSize + static_cast<std::size_t>(count) * bytesPerGlyph);
  }
  return font;
}

}  // namespace

PsfFont parsePsf(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 4 && bytes[0] == kPsf1Magic0 && bytes[1] == kPsf1Magic1) {
    return parsePsf1(bytes);
  }
  if (bytes.size() >= 4 && readLe32(bytes, 0) == kPsf2Magic) {
    return parsePsf2(bytes);
  }
  throw std::runtime_error("not a PSF1 or PSF2 font");
}

std::vector<std::uint8_t> readGzipFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw std::runtime_error(path + ": cannot be opened");
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[16384];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // The result is kept so that the file is closed before the throw. An empty file is no failure
  // here: it gives an empty vector, which parsePsf rejects.
  const bool failed = got < 0;
  gzclose(file);
  if (failed) {
    throw std::runtime_error(path + ": cannot be decompressed");
  }
  return bytes;
}

}  // namespace quill::tools

/*
 * Writes one JSON line for each presented frame and reads such a line back. The picture is reduced
 * to two numbers: a checksum chained through the mode, the memory that mode shows and the DAC, and
 * a sum of the low DAC registers. The parser mirrors the writer's format string field by field, so
 * the two must change together.
 */
#include "host/records/PresentRecord.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace quill {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kFadedRegisters = 64;

// Copies the bytes because they need not be aligned for a 64-bit read. The word takes the
// machine's byte order, so checksums compare only between machines of the same order.
std::uint64_t wordAt(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// FNV-1a over 64-bit words in four lanes (words 0, 4, 8, ... in the first,
// and so on), folded into one at the end, the rest byte by byte: a checksum
// a frame, 67 times a second in the menu, without each multiplication
// waiting for the one before (twice as fast as one lane).
std::uint64_t fnv(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count) {
  constexpr std::size_t kStride = 4 * sizeof(std::uint64_t);
  std::uint64_t lane0 = hash;
  // Different starting values keep the lanes apart, so that swapping the contents of two lanes
  // changes the result.
  std::uint64_t lane1 = hash ^ 1;
  std::uint64_t lane2 = hash ^ 2;
  std::uint64_t lane3 = hash ^ 3;
  std::size_t i = 0;
  for (; i + kStride <= count; i += kStride) {
    lane0 = (lane0 ^ wordAt(bytes + i)) * kFnvPrime;
    lane1 = (lane1 ^ wordAt(bytes + i + 8)) * kFnvPrime;
    lane2 = (lane2 ^ wordAt(bytes + i + 16)) * kFnvPrime;
    lane3 = (lane3 ^ wordAt(bytes + i + 24)) * kFnvPrime;
  }
  for (const std::uint64_t lane : {lane0, lane1, lane2, lane3}) hash = (hash ^ lane) * kFnvPrime;
  // Text memory (4000 bytes, 125 strides of 32) and graphics memory (64000 bytes, 2000 strides)
  // leave nothing for this loop; the single mode byte goes through it alone.
  for (; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

}  // namespace

std::uint64_t screenChecksum(const VgaState& screen) {
  std::uint64_t hash = fnv(kFnvOffset, &screen.mode, 1);
  if (screen.mode == kModeGraphics) {
    hash = fnv(hash, screen.graphicsMemory.data(), static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight);
  } else {
    hash = fnv(hash, screen.textMemory.data(), static_cast<std::size_t>(kTextColumns) * kTextRows * 2);
  }
  return fnv(hash, screen.dac.data(), screen.dac.size());
}

int dacLevel(const VgaState& screen) {
  int sum = 0;
  for (int i = 0; i < 3 * kFadedRegisters; ++i) sum += screen.dac[static_cast<std::size_t>(i)];
  return sum;
}

PresentRecord PresentRecord::fromEnvironment() {
  return PresentRecord(RecordFile::fromEnvironment(kPresentRecordVariable));
}

void PresentRecord::presented(std::uint64_t timeUs, std::uint64_t clockUs, const VgaState& screen,
                              std::string_view notice) {
  if (!file_.open()) return;
  std::string noticeField;
  if (!notice.empty()) {
    noticeField = ", \"notice\": \"";
    for (const char c : notice) {
      // Quotes and backslashes are escaped and control characters dropped, so a notice can't end
      // its string or its line early: a"b is written as a\"b.
      if (c == '"' || c == '\\') noticeField += '\\';
      if (static_cast<unsigned char>(c) >= 0x20) noticeField += c;
    }
    noticeField += '"';
  }
  file_.line("{\"frame\": %" PRIu64 ", \"t\": %" PRIu64 ", \"clock\": %" PRIu64
             ", \"mode\": %d, \"dacLevel\": %d, \"screen\": \"%016" PRIx64 "\"%s}",
             ++frames_, timeUs, clockUs, screen.mode, dacLevel(screen), screenChecksum(screen), noticeField.c_str());
}

std::optional<PresentEntry> parsePresentEntry(std::string_view line) {
  const std::string text(line);
  PresentEntry entry;
  // The count reaches 6 once the checksum is read, so a line that goes on with a notice instead of
  // the closing brace is accepted too.
  if (std::sscanf(text.c_str(),
                  "{\"frame\": %" SCNu64 ", \"t\": %" SCNu64 ", \"clock\": %" SCNu64
                  ", \"mode\": %d, \"dacLevel\": %d, \"screen\": \"%" SCNx64 "\"}",
                  &entry.frame, &entry.timeUs, &entry.clockUs, &entry.mode, &entry.dacLevel, &entry.screen) != 6) {
    return std::nullopt;
  }
  constexpr std::string_view kNoticeField = ", \"notice\": \"";
  if (const std::size_t at = text.find(kNoticeField); at != std::string::npos) {
    for (std::size_t i = at + kNoticeField.size(); i < text.size() && text[i] != '"'; ++i) {
      // Skips the backslash and takes the character after it as it stands, which undoes the
      // writer's escaping and keeps an escaped quote from ending the loop.
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      entry.notice += text[i];
    }
  }
  return entry;
}

}  // namespace quill

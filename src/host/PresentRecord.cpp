/*
 * Writes one JSON line for each presented frame and parses such a line back. The checksum covers
 * the mode, the memory that mode shows and the DAC, so a moved cursor or pointer does not alter
 * it. Writer and parser use the same field order and spacing, so their two format strings must
 * change together.
 */
#include "host/PresentRecord.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace quill {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kFadedRegisters = 64;

// FNV-1a over 64-bit words (the byte counts hashed are multiples of 8): a
// checksum a frame, 67 times a second in the menu, at an eighth of the
// byte-wise cost.
std::uint64_t fnv(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= count; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    // memcpy allows any alignment but takes the machine's byte order, so checksums compare only
    // between machines of the same order.
    std::memcpy(&word, bytes + i, sizeof word);
    hash = (hash ^ word) * kFnvPrime;
  }
  // Takes the bytes that do not fill a word, such as the single mode byte.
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

// Adds the 192 components of registers 0..63, the ones a palette fade rewrites, so a screen faded
// to black gives 0.
int dacLevel(const VgaState& screen) {
  int sum = 0;
  for (int i = 0; i < 3 * kFadedRegisters; ++i) sum += screen.dac[static_cast<std::size_t>(i)];
  return sum;
}

PresentRecord PresentRecord::fromEnvironment() {
  return PresentRecord(RecordFile::fromEnvironment(kPresentRecordVariable));
}

void PresentRecord::presented(std::uint64_t timeUs, std::uint64_t clockUs, const VgaState& screen) {
  if (!file_.open()) return;
  file_.line("{\"frame\": %" PRIu64 ", \"t\": %" PRIu64 ", \"clock\": %" PRIu64
             ", \"mode\": %d, \"dacLevel\": %d, \"screen\": \"%016" PRIx64 "\"}",
             ++frames_, timeUs, clockUs, screen.mode, dacLevel(screen), screenChecksum(screen));
}

std::optional<PresentEntry> parsePresentEntry(std::string_view line) {
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string text(line);
  PresentEntry entry;
  if (std::sscanf(text.c_str(),
                  "{\"frame\": %" SCNu64 ", \"t\": %" SCNu64 ", \"clock\": %" SCNu64
                  ", \"mode\": %d, \"dacLevel\": %d, \"screen\": \"%" SCNx64 "\"}",
                  &entry.frame, &entry.timeUs, &entry.clockUs, &entry.mode, &entry.dacLevel, &entry.screen) != 6) {
    return std::nullopt;
  }
  return entry;
}

}  // namespace quill

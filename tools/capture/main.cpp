// quill_capture: an animated GIF of the runner's mode 13h snaps, in order, at
// the screen's 4:3 shape (each pixel two wide, rows repeated to 480).
//
//   quill_capture --out CAPTURE.gif [--delay CENTISECONDS] SNAP.png ... [--delay CS SNAP.png ...]
//
// A --delay holds for the snaps after it (4 cs until the first).
// The snaps are indexed PNGs with the DAC as their palette; the first one's
// palette is the GIF's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/snapshot/Png.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class GifWriter {
 public:
  explicit GifWriter(const std::string& path) : out_(path, std::ios::binary) {
    if (!out_) throw std::runtime_error("cannot write " + path);
  }

  void header(const std::vector<std::array<std::uint8_t, 3>>& palette) {
    out_.write("GIF89a", 6);
    word(kWidth);
    word(kHeight);
    byte(0xF7);  // a global table of 256 colours
    byte(0);
    byte(0);
    for (int i = 0; i < 256; ++i) {
      const auto rgb =
          i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : std::array<std::uint8_t, 3>{};
      for (const std::uint8_t c : rgb) byte(c);
    }
    // Loop for ever.
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                 'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};
    out_.write(reinterpret_cast<const char*>(loop), sizeof loop);
  }

  // A frame: only the rectangle that differs from the one before is stored;
  // the rest stays from it (disposal "leave in place").
  void frame(const std::vector<std::uint8_t>& indices, int delayCs) {
    int left = 0, top = 0, right = kWidth - 1, bottom = kHeight - 1;
    if (!previous_.empty()) {
      left = kWidth, top = kHeight, right = -1, bottom = -1;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const std::size_t at = static_cast<std::size_t>(y) * kWidth + x;
          if (indices[at] == previous_[at]) continue;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
      if (right < 0) left = right = top = bottom = 0;  // the same picture: one pixel stands for it
    }
    std::vector<std::uint8_t> part;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) part.push_back(indices[static_cast<std::size_t>(y) * kWidth + x]);
    }
    previous_ = indices;
    const std::uint8_t control[] = {
        0x21, 0xF9, 4, 0x04, static_cast<std::uint8_t>(delayCs & 0xFF), static_cast<std::uint8_t>(delayCs >> 8), 0, 0};
    out_.write(reinterpret_cast<const char*>(control), sizeof control);
    byte(0x2C);
    word(left);
    word(top);
    word(right - left + 1);
    word(bottom - top + 1);
    byte(0);
    byte(8);  // the LZW minimum code size
    compress(part);
    byte(0);
  }

  void finish() {
    byte(0x3B);
    out_.close();
    if (!out_) throw std::runtime_error("cannot finish the GIF");
  }

 private:
  void byte(int value) { out_.put(static_cast<char>(value)); }
  void word(int value) {
    byte(value & 0xFF);
    byte(value >> 8);
  }

  // LZW with variable code sizes, packed LSB first into sub-blocks of at most 255 bytes.
  void compress(const std::vector<std::uint8_t>& indices) {
    constexpr int kClear = 256, kEnd = 257, kMaxCode = 4095;
    std::unordered_map<std::uint32_t, int> codes;
    int next = kEnd + 1, size = 9;
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::vector<std::uint8_t> packed;
    auto emit = [&](int code) {
      bits |= static_cast<std::uint32_t>(code) << bitCount;
      bitCount += size;
      while (bitCount >= 8) {
        packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        bits >>= 8;
        bitCount -= 8;
      }
    };
    emit(kClear);
    int prefix = indices.empty() ? -1 : indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
      const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | indices[i];
      if (const auto found = codes.find(key); found != codes.end()) {
        prefix = found->second;
        continue;
      }
      emit(prefix);
      if (next <= kMaxCode) {
        codes[key] = next++;
        if (next > (1 << size) && size < 12) ++size;
      } else {
        emit(kClear);
        codes.clear();
        next = kEnd + 1;
        size = 9;
      }
      prefix = indices[i];
    }
    if (prefix >= 0) emit(prefix);
    emit(kEnd);
    if (bitCount > 0) packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
      const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
      byte(static_cast<int>(length));
      out_.write(reinterpret_cast<const char*>(packed.data() + at), static_cast<std::streamsize>(length));
    }
  }

  std::ofstream out_;
  std::vector<std::uint8_t> previous_;
};

// A 320x200 snap as the 640x480 frame.
std::vector<std::uint8_t> frameOf(const quill::IndexedImage& snap) {
  if (snap.width != 320 || snap.height != 200) throw std::runtime_error("a snap is not 320x200");
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame[static_cast<std::size_t>(y) * kWidth + x] =
          snap.indices[static_cast<std::size_t>(y * 200 / kHeight) * 320 + x / 2];
    }
  }
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string out;
    int delayCs = 4;
    std::vector<std::pair<std::string, int>> snaps;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--out" && i + 1 < argc) {
        out = argv[++i];
      } else if (arg == "--delay" && i + 1 < argc) {
        delayCs = std::stoi(argv[++i]);
      } else {
        snaps.emplace_back(arg, delayCs);
      }
    }
    if (out.empty() || snaps.empty())
      throw std::runtime_error("usage: quill_capture --out CAPTURE.gif --delay CS SNAP.png ...");
    GifWriter gif(out);
    bool first = true;
    for (const auto& [path, delay] : snaps) {
      const quill::PngPicture snap = quill::readPng(path);
      if (!snap.indexed) throw std::runtime_error(path + " is not a mode 13h snap");
      if (first) gif.header(snap.indexedImage.palette);
      first = false;
      gif.frame(frameOf(snap.indexedImage), delay);
    }
    gif.finish();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "quill_capture: " << error.what() << '\n';
    return 1;
  }
}

// Indexed-colour PNG files for the build tools: read from bytes and written to bytes,
// through libpng. Only what the content needs: 8 bits per pixel, one palette index each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;                 // row-major, top row first
  std::vector<std::array<std::uint8_t, 3>> palette;  // 8-bit (r, g, b), at most 256
};

// Reads a PNG file's bytes. Throws SourceError (line 0) when the bytes are no PNG, when the
// picture is not indexed colour at 8 bits per pixel, or when a pixel lies outside the
// file's palette.
IndexedPicture decodeIndexedPng(std::string_view fileBytes);

// The PNG file of the picture, with no time stamp or other varying chunk, so the same
// picture always gives the same bytes. Throws std::invalid_argument for a malformed picture.
std::string encodeIndexedPng(const IndexedPicture& picture);

}  // namespace quill::tools

// libpng reports errors by longjmp, so each function that calls it keeps its C++ objects
// outside the jump: they are declared before setjmp or owned by the caller.
#include "core/IndexedPng.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

// The PNG bytes in memory and how far libpng has read them. The bytes are only a view, so the
// caller's buffer must outlive the reading.
struct ReadCursor {
  std::string_view bytes;
  // Never goes past bytes.size(), so the subtraction in readFromMemory cannot wrap.
  std::size_t at = 0;
};

// libpng needs an error handler that does not return. The message is copied into the caller's
// string first, because the jump lands at the setjmp in readPicture or writePicture, which then
// returns false.
void raiseError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  // Compares the request with the bytes left, so no sum can overflow. With 10 bytes and at = 8, a
  // request for 4 finds 2 left and fails; png_error does not return, so nothing is copied.
  if (cursor->bytes.size() - cursor->at < count) {
    png_error(png, "the file ends early");
  }
  std::memcpy(out, cursor->bytes.data() + cursor->at, count);
  cursor->at += count;
}

void writeToMemory(png_structp png, png_bytep data, png_size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}
void flushNothing(png_structp) {}

// Fills `picture` (indices unpacked into `picture.indices`). False with `error` set when
// libpng fails or the picture is not 8-bit indexed.
bool readPicture(ReadCursor& cursor, IndexedPicture& picture, std::vector<png_bytep>& rows, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, raiseError, ignoreWarning);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first, and a later libpng error comes back here with 1, so one branch cleans
  // up for both failures. A missing info struct leaves `error` empty, and only then is a text
  // filled in.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error.empty()) error = "out of memory";
    return false;
  }
  png_set_read_fn(png, &cursor, readFromMemory);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  // Has to come before the pixels are read: the buffer below holds one byte per pixel, and RGB
  // rows of three bytes each would run past it.
  if (colourType != PNG_COLOR_TYPE_PALETTE || bitDepth != 8) {
    error = colourType != PNG_COLOR_TYPE_PALETTE
                ? "the picture is not indexed colour; it must be an 8-bit indexed PNG"
                : "the picture has " + std::to_string(bitDepth) + " bits per pixel; it must be an 8-bit indexed PNG";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    // Must be asked for before png_read_update_info, so that the passes of an interlaced file are
    // merged into whole rows.
    png_set_interlace_handling(png);
  }
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp colours = nullptr;
  int colourCount = 0;
  // The colours belong to the info struct, so they are copied out before it is destroyed.
  png_get_PLTE(png, info, &colours, &colourCount);
  picture.palette.clear();
  for (int i = 0; i < colourCount; ++i) {
    picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  }
  png_read_update_info(png, info);
  const std::size_t width = static_cast<std::size_t>(picture.width);
  picture.indices.assign(width * static_cast<std::size_t>(picture.height), 0);
  rows.resize(static_cast<std::size_t>(picture.height));
  // The row pointers lead into picture.indices, which must not be resized until the image is read.
  // At width 320, row 2 starts at index 640.
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = picture.indices.data() + y * width;
  }
  png_read_image(png, rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// False with `error` set when libpng fails; `out` may then hold part of a file. `rows` must hold
// one pointer per picture row, each to width bytes.
bool writePicture(const IndexedPicture& picture, std::vector<png_color>& colours, std::vector<png_bytep>& rows,
                  std::string& out, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, raiseError, ignoreWarning);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error.empty()) error = "out of memory";
    return false;
  }
  png_set_write_fn(png, &out, writeToMemory, flushNothing);
  // The header goes in before the palette, which libpng checks against the colour type and bit
  // depth.
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

IndexedPicture decodeIndexedPng(std::string_view fileBytes) {
  // The size is tested first because png_sig_cmp reads 8 bytes. The cursor still starts at 0, as
  // libpng reads the signature again itself.
  if (fileBytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(fileBytes.data()), 0, 8) != 0) {
    throw SourceError(0, "not a PNG file");
  }
  ReadCursor cursor{fileBytes, 0};
  IndexedPicture picture;
  std::vector<png_bytep> rows;
  std::string error;
  if (!readPicture(cursor, picture, rows, error)) {
    throw SourceError(0, error);
  }
  // A palette of 16 colours allows indices 0 to 15. At width 320, a bad index at i = 645 is
  // reported as pixel (5, 2).
  for (std::size_t i = 0; i < picture.indices.size(); ++i) {
    if (picture.indices[i] >= picture.palette.size()) {
      const std::size_t width = static_cast<std::size_t>(picture.width);
      throw SourceError(0, "pixel (" + std::to_string(i % width) + ", " + std::to_string(i / width) + ") has index " +
                               std::to_string(picture.indices[i]) + ", past the file's " +
                               std::to_string(picture.palette.size()) + " palette colours");
    }
  }
  return picture;
}

std::string encodeIndexedPng(const IndexedPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.palette.empty() || picture.palette.size() > 256 ||
      picture.indices.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    throw std::invalid_argument("malformed indexed picture");
  }
  std::vector<png_color> colours;
  for (const auto& colour : picture.palette) {
    colours.push_back(png_color{colour[0], colour[1], colour[2]});
  }
  // png_write_image takes pointers to non-const rows, so it gets a copy and the const picture
  // stays untouched.
  std::vector<std::uint8_t> samples(picture.indices);
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(samples.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width));
  }
  std::string out;
  std::string error;
  if (!writePicture(picture, colours, rows, out, error)) {
    throw std::runtime_error("PNG encoding failed: " + error);
  }
  return out;
}

}  // namespace quill::tools

// PNG writing and reading through libpng's row interface. libpng reports
// errors by longjmp, so every libpng call sits in a function whose C++ objects
// all live outside the jump (declared before setjmp or owned by the caller).
#include "host/snapshot/Png.h"

#include <png.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quill {
namespace {

// Writes indexed and RGB pictures as PNG files and reads PNG files back into memory. Both writers
// check the picture's size, turn it into byte samples with one pointer per row, and hand these to
// writeFile, which opens the file, encodes through writeRows and closes it. Reading goes through
// readRows, after which readPng works out a packed colour for each pixel. A libpng failure travels
// as a jump to the nearest setjmp, then as a message string, and becomes a PngError only once
// libpng's structs have been destroyed.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
// Windows' C library takes wide names, and knows no "x": the new-file-only
// open is O_EXCL's there too.
std::FILE* openNamed(const std::filesystem::path& file, const char* mode) {
  const std::string_view modeText(mode);
  if (modeText.find('x') == std::string_view::npos) {
    return _wfopen(file.c_str(), std::wstring(modeText.begin(), modeText.end()).c_str());
  }
  // The exclusive open ignores the rest of the mode text and is for binary writing. Until _fdopen
  // succeeds the descriptor belongs to this function, so it is closed by hand on failure;
  // afterwards the FILE owns it.
  const int fd = _wopen(file.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* opened = _fdopen(fd, "wb");
  if (!opened) _close(fd);
  return opened;
}
#else
std::FILE* openNamed(const std::filesystem::path& file, const char* mode) { return std::fopen(file.c_str(), mode); }
#endif

FileHandle openFile(const std::filesystem::path& file, const char* mode) {
  FileHandle handle(openNamed(file, mode));
  if (!handle) {
    // Saved first, because building the message allocates and may change errno.
    const int error = errno;
    const std::string message = "cannot open " + file.string() + ": " + std::strerror(error);
    // PngFileExists derives from PngError, so a caller that catches PngError gets this case too.
    if (error == EEXIST) throw PngFileExists(message);
    throw PngError(message);
  }
  return handle;
}

// zlib's fastest level: the whole-issue tour, which writes 27 snapshots, takes
// a fifth less CPU than at the default level (6), its files some 11 % larger.
constexpr int kCompressionLevel = 1;

// libpng's error handler: keeps the message for the caller and jumps back.
void raiseError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // Lands in the setjmp branch of writeRows or readRows. libpng requires that an error handler
  // does not return to it.
  png_longjmp(png, 1);
}
// Warnings are dropped and do not make a read or write fail.
void ignoreWarning(png_structp, png_const_charp) {}

struct PngLayout {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  std::vector<png_color> palette;  // only for PNG_COLOR_TYPE_PALETTE
};

// Writes an 8-bit-per-sample image whose rows are given. False with `error`
// set when libpng fails.
bool writeRows(std::FILE* file, const PngLayout& layout, std::vector<png_bytep>& rows, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, raiseError, ignoreWarning);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when first called, and 1 when raiseError jumps back here, so one branch cleans
  // up after both a missing info struct and any later libpng error. `info` is set before setjmp
  // and not changed after, so its value still holds after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // A failed png_create_info_struct may leave no message, while a jump has normally stored one.
    if (error.empty()) error = "out of memory";
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kCompressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), 8,
               layout.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before png_write_info, which writes the header chunks.
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes and closes the file; the message of what went wrong, else empty.
std::string writeAndClose(FileHandle handle, const std::filesystem::path& file, const PngLayout& layout,
                          std::vector<png_bytep>& rows) {
  std::string error;
  // Returning here closes the file through the handle, so writeFile finds it closed when it
  // removes it.
  if (!writeRows(handle.get(), layout, rows, error)) return file.string() + ": " + error;
  // release() hands the file over so that it is closed just once. The result matters: fclose
  // flushes the last buffered bytes, so a full disk may show only here.
  if (std::fclose(handle.release()) != 0) {
    return "cannot write " + file.string() + ": " + std::strerror(errno);
  }
  return {};
}

void writeFile(const std::filesystem::path& file, const PngLayout& layout, std::vector<png_bytep>& rows,
               PngWrite mode) {
  // "x": the file is created, never opened when it exists (O_EXCL).
  FileHandle handle = openFile(file, mode == PngWrite::NewFileOnly ? "wbx" : "wb");
  // A name already taken has thrown in openFile, so with NewFileOnly the file removed below is one
  // this call created. With Replace a failed write leaves what there is of the file.
  const std::string error = writeAndClose(std::move(handle), file, layout, rows);
  if (error.empty()) return;
  if (mode == PngWrite::NewFileOnly) {
    std::error_code ignored;
    // The error_code form does not throw for a failed removal, which would hide the write's own
    // error.
    std::filesystem::remove(file, ignored);
  }
  throw PngError(error);
}

// Reads the whole image into `picture`: palette files as indices and palette,
// all others converted to 8-bit RGB.
bool readRows(std::FILE* file, PngPicture& picture, std::vector<std::uint8_t>& samples, std::vector<png_bytep>& rows,
              std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, raiseError, ignoreWarning);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error.empty()) error = "out of memory";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  picture.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (picture.indexed) {
    // Spreads indices of 1, 2 or 4 bits to a byte each, so that samples hold one index per pixel.
    png_set_packing(png);
    png_colorp colours = nullptr;
    int colourCount = 0;
    png_get_PLTE(png, info, &colours, &colourCount);
    picture.indexedImage.palette.resize(static_cast<std::size_t>(colourCount));
    for (int i = 0; i < colourCount; ++i) {
      picture.indexedImage.palette[static_cast<std::size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
    }
  } else {
    // These four bring the other colour types to three bytes per pixel: small grey samples and
    // transparency are expanded, 16-bit samples cut to 8, alpha dropped and grey repeated as red,
    // green and blue.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  // Makes png_get_rowbytes count the converted row: 320 pixels of 4-bit indices take 160 bytes in
  // the file's layout but 320 here.
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  samples.resize(rowBytes * static_cast<std::size_t>(height));
  rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // The pointers go into `samples`, which must not be resized from here on.
    rows[static_cast<std::size_t>(y)] = samples.data() + rowBytes * static_cast<std::size_t>(y);
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Both images get the size whatever the file's type; readPng counts pixels from `rgb` even for
  // an indexed file.
  picture.indexedImage.width = picture.rgb.width = width;
  picture.indexedImage.height = picture.rgb.height = height;
  return true;
}

// Gives 0x00RRGGBB: (255, 128, 0) becomes 0x00FF8000.
std::uint32_t packRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

}  // namespace

void writeIndexedPng(const std::filesystem::path& file, const IndexedImage& image, PngWrite mode) {
  if (image.palette.empty() || image.palette.size() > 256 ||
      image.indices.size() != static_cast<std::size_t>(image.width) * image.height) {
    throw PngError(file.string() + ": malformed indexed image");
  }
  PngLayout layout{image.width, image.height, PNG_COLOR_TYPE_PALETTE, {}};
  for (const auto& colour : image.palette) {
    layout.palette.push_back(png_color{colour[0], colour[1], colour[2]});
  }
  // A copy, since libpng's row pointers are not const and the caller's image is.
  std::vector<std::uint8_t> samples(image.indices);
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(samples.data() + static_cast<std::size_t>(y) * image.width);
  }
  writeFile(file, layout, rows, mode);
}

void writeRgbPng(const std::filesystem::path& file, const RgbImage& image, PngWrite mode) {
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  if (image.pixels.size() != pixelCount) {
    throw PngError(file.string() + ": malformed RGB image");
  }
  std::vector<std::uint8_t> samples;
  samples.reserve(pixelCount * 3);
  for (std::uint32_t pixel : image.pixels) {
    // The casts keep the low byte of each shift, so 0x00FF8000 gives 255, 128, 0 and the top byte
    // is ignored.
    samples.push_back(static_cast<std::uint8_t>(pixel >> 16));
    samples.push_back(static_cast<std::uint8_t>(pixel >> 8));
    samples.push_back(static_cast<std::uint8_t>(pixel));
  }
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y) {
    // Three bytes a pixel: in a picture 320 wide, row 2 starts at byte 1920.
    rows.push_back(samples.data() + static_cast<std::size_t>(y) * image.width * 3);
  }
  writeFile(file, PngLayout{image.width, image.height, PNG_COLOR_TYPE_RGB, {}}, rows, mode);
}

PngPicture readPng(const std::filesystem::path& file) {
  FileHandle handle = openFile(file, "rb");
  PngPicture picture;
  // Held here rather than in readRows, so that a jump out of libpng skips no destructor.
  std::vector<std::uint8_t> samples;
  std::vector<png_bytep> rows;
  std::string error;
  if (!readRows(handle.get(), picture, samples, rows, error)) {
    throw PngError(file.string() + ": " + error);
  }
  const std::size_t pixelCount = static_cast<std::size_t>(picture.rgb.width) * picture.rgb.height;
  picture.rgb.pixels.resize(pixelCount);
  if (picture.indexed) {
    const auto& palette = picture.indexedImage.palette;
    picture.indexedImage.indices = samples;
    for (std::size_t i = 0; i < pixelCount; ++i) {
      const std::uint8_t index = samples[i];
      // A file may hold fewer colours than its indices can name: with 16 colours, index 16 is
      // refused before the lookup.
      if (index >= palette.size()) {
        throw PngError(file.string() + ": pixel index outside the palette");
      }
      picture.rgb.pixels[i] = packRgb(palette[index][0], palette[index][1], palette[index][2]);
    }
  } else {
    for (std::size_t i = 0; i < pixelCount; ++i) {
      picture.rgb.pixels[i] = packRgb(samples[3 * i], samples[3 * i + 1], samples[3 * i + 2]);
    }
  }
  return picture;
}

}  // namespace quill

// quill_modcompose: composes the music from its song file into a 4-channel
// ProTracker module, and prints what it made.
//
//   quill_modcompose --song midnight-ink.song --out Music.mod
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "modcompose/Composer.h"

namespace {

using namespace quill::tools;

struct Options {
  std::string songPath;
  std::string outPath;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--song" && i + 1 < argc) {
      options.songPath = argv[++i];
    } else if (option == "--out" && i + 1 < argc) {
      options.outPath = argv[++i];
    } else {
      throw std::runtime_error("unknown option or missing value: " + option);
    }
  }
  if (options.songPath.empty() || options.outPath.empty()) {
    throw std::runtime_error("usage: quill_modcompose --song FILE --out FILE");
  }
  return options;
}

void writeModule(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    throw std::runtime_error(path + ": cannot be written");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
    const ComposedSong song = composeSong(readWholeFile(options.songPath));
    writeModule(options.outPath, song.modFile);
    std::cout << options.outPath << ": " << describeSong(song);
    return 0;
  } catch (const SourceError& error) {
    std::cerr << describeAt(options.songPath, error.line(), error.what()) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "quill_modcompose: " << error.what() << '\n';
  }
  return 1;
}

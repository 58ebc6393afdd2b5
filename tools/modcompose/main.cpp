// quill_modcompose: composes the music from its song file into a 4-channel
// ProTracker module, and prints what it made.
//
//   quill_modcompose --song midnight-ink.song --out Music.mod [--solo CHANNEL]
//
// With --solo (1..4) the module holds only that channel's notes, the other channels keeping
// just the effects that steer the song: for measuring one channel's level alone
// (bench/music-figures.sh).
#include <filesystem>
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
  int soloChannel = 0;  // 1..4; 0 = every channel
};

Options parseOptions(int argc, char** argv) {
  Options options;
  std::string solo;
  readOptionValues(argc, argv, {{"--song", &options.songPath}, {"--out", &options.outPath}, {"--solo", &solo}});
  if (options.songPath.empty() || options.outPath.empty()) {
    throw std::runtime_error("usage: quill_modcompose --song FILE --out FILE [--solo 1..4]");
  }
  if (!solo.empty()) {
    if (solo.size() != 1 || solo[0] < '1' || solo[0] > '0' + kModChannels) {
      throw std::runtime_error("--solo takes a channel number, 1.." + std::to_string(kModChannels));
    }
    options.soloChannel = solo[0] - '0';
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
    const std::string folder = std::filesystem::path(options.songPath).parent_path().string();
    const ComposedSong song = composeSong(readWholeFile(options.songPath), [&](const std::string& file) {
      return readWholeFile((folder.empty() ? "." : folder) + "/" + file);
    });
    if (options.soloChannel == 0) {
      writeModule(options.outPath, song.modFile);
      std::cout << options.outPath << ": " << describeSong(song);
    } else {
      writeModule(options.outPath, encodeModFile(soloChannel(song.module, options.soloChannel - 1)));
      std::cout << options.outPath << ": channel " << options.soloChannel << " ("
                << song.channelNames[static_cast<std::size_t>(options.soloChannel - 1)] << ") alone, "
                << song.timing.seconds << " s\n";
    }
    return 0;
  } catch (const SourceError& error) {
    std::cerr << describeAt(options.songPath, error.line(), error.what()) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "quill_modcompose: " << error.what() << '\n';
  }
  return 1;
}

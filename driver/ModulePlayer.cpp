// The module player over libxmp. Its ticks are taken one by one (as
// xmp_play_buffer would, but counted). Measured on libxmp 4.5.0: the player's own
// volume (XMP_PLAYER_VOLUME) also scales the channel volumes it reports, so
// the master volume is applied to the rendered stream instead and the levels
// follow the music alone; the default stereo mix is 100 (hard Amiga panning),
// so the separation is always set.
#include "driver/ModulePlayer.h"

#ifdef __EMSCRIPTEN__
// libxmp's header includes emscripten.h inside its extern "C" block, which C++ refuses; included
// first, it is left out there.
#include <emscripten.h>
#endif
#include <xmp.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "driver/ChannelLevel.h"
#include "driver/ModuleFile.h"

namespace quill::driver {
namespace {

// Turns a module's bytes into 16-bit samples through one libxmp context. After load, start opens
// libxmp's player in the chosen format, render draws its bytes through fill, and channelLevels
// reads the state that the last tick left. A tick rarely ends where a buffer does, so fill keeps
// the unused rest in tick_, tickBytes_ and tickTaken_ for the next render. A failure in fill ends
// the playing but keeps the module loaded, so start can be tried again.
SampleData sampleData(const xmp_sample& sample) {
  SampleData data;
  if (sample.flg & XMP_SAMPLE_SYNTH) return data;
  data.frames = sample.data;
  data.lengthFrames = sample.len;
  data.sixteenBit = (sample.flg & XMP_SAMPLE_16BIT) != 0;
  data.looped = (sample.flg & XMP_SAMPLE_LOOP) != 0;
  data.loopStartFrames = sample.lps;
  data.loopEndFrames = sample.lpe;
  return data;
}

}  // namespace

LoadBudget loadBudgetFor(std::size_t fileBytes) {
  LoadBudget budget;
  // A file of 1 MiB gets 64 MiB + 16 * 1 MiB = 80 MiB.
  budget.limitBytes = kLoadAllowanceBytes + kLoadBytesPerFileByte * fileBytes;
  return budget;
}

ModulePlayer::ModulePlayer() : context_(xmp_create_context()) {}

ModulePlayer::~ModulePlayer() {
  if (context_ == nullptr) return;
  stop();
  if (loaded_) xmp_release_module(context_);
  xmp_free_context(context_);
}

std::unique_ptr<ModulePlayer> ModulePlayer::load(const std::vector<std::uint8_t>& bytes, LoadBudget& budget) {
  // Cleared first, so that an early return leaves 0 and not the peak of a former load.
  budget.peakBytes = 0;
  std::unique_ptr<ModulePlayer> player(new ModulePlayer());
  if (player->context_ == nullptr || bytes.empty() || bytes.size() > kMaxModuleBytes) return nullptr;
  // long has 32 bits on some platforms; without the cap a larger limit could turn negative in the
  // cast.
  const std::size_t limitBytes = std::min<std::size_t>(budget.limitBytes, std::numeric_limits<long>::max());
  xmp_set_load_limit(player->context_, static_cast<long>(limitBytes));
  const int error = xmp_load_module_from_memory(player->context_, bytes.data(), static_cast<long>(bytes.size()));
  // Read before the error check, so a refused load reports its peak too; the context goes with the
  // player on return.
  budget.peakBytes = static_cast<std::size_t>(xmp_get_load_peak(player->context_));
  if (error != 0) return nullptr;
  player->loaded_ = true;
  return player;
}

std::unique_ptr<ModulePlayer> ModulePlayer::load(const std::vector<std::uint8_t>& bytes) {
  LoadBudget budget = loadBudgetFor(bytes.size());
  return load(bytes, budget);
}

bool ModulePlayer::start(const PlayerFormat& format) {
  stop();
  // On refusal the player stays stopped, and fault_ keeps its former text.
  if (xmp_start_player(context_, format.rateHz, format.mono ? XMP_FORMAT_MONO : 0) != 0) return false;
  // libxmp accepts these settings only once its player has started, so they must follow
  // xmp_start_player.
  xmp_set_player(context_, XMP_PLAYER_MIX, std::clamp(format.stereoSeparationPercent, 0, 100));
  xmp_set_player(context_, XMP_PLAYER_INTERP, format.interpolate ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST);
  playing_ = true;
  mono_ = format.mono;
  shortestTickFrames_ = std::max(format.shortestTickFrames, 1);
  tick_ = nullptr;
  // Equal counts mean that no tick is left over, so the first fill asks for a new one instead of
  // reading the ended player's buffer.
  tickBytes_ = tickTaken_ = 0;
  fault_.clear();
  return true;
}

void ModulePlayer::stop() {
  if (!playing_) return;
  xmp_end_player(context_);
  playing_ = false;
}

void ModulePlayer::fail(std::string why) {
  stop();
  fault_ = std::move(why);
}

bool ModulePlayer::fill(std::uint8_t* out, std::size_t bytes, std::size_t tickBudget) {
  std::size_t ticks = 0;
  while (bytes > 0) {
    if (tickTaken_ == tickBytes_) {
      // The count is compared before it grows: a budget of 65 lets 65 ticks through and fails on
      // the request for the 66th.
      if (ticks++ == tickBudget) {
        fail("the module asked for more than " + std::to_string(tickBudget) + " ticks in one buffer");
        return false;
      }
      xmp_frame_info frame;
      // The module loops forever: libxmp's loop count is not looked at.
      if (const int error = xmp_play_frame(context_); error != 0) {
        fail(error == -XMP_END ? "the module has nothing to play" : "libxmp could not play the next tick");
        return false;
      }
      xmp_get_frame_info(context_, &frame);
      tick_ = static_cast<const std::uint8_t*>(frame.buffer);
      tickBytes_ = frame.buffer_size > 0 ? static_cast<std::size_t>(frame.buffer_size) : 0;
      tickTaken_ = 0;
    }
    // With stereo ticks of 3528 bytes and buffers of 2048, the first buffer leaves 1480 bytes; the
    // second takes those, then 568 from a new tick.
    const std::size_t n = std::min(bytes, tickBytes_ - tickTaken_);
    std::memcpy(out, tick_ + tickTaken_, n);
    tickTaken_ += n;
    out += n;
    bytes -= n;
  }
  return true;
}

void ModulePlayer::render(std::int16_t* samples, std::size_t frameCount) {
  const std::size_t sampleCount = mono_ ? frameCount : 2 * frameCount;
  // The extra tick covers the division's remainder: 20 frames at 8 a tick give 2 + 1 = 3 ticks,
  // enough for 24 frames.
  const std::size_t tickBudget = frameCount / static_cast<std::size_t>(shortestTickFrames_) + 1;
  if (!playing_ || !fill(reinterpret_cast<std::uint8_t*>(samples), sampleCount * sizeof(std::int16_t), tickBudget)) {
    // Clears the whole buffer, including what fill had copied before it failed.
    std::fill(samples, samples + sampleCount, std::int16_t{0});
  }
}

std::array<int, kLevelCount> ModulePlayer::channelLevels(int windowFrames) {
  std::array<int, kLevelCount> levels{};
  if (!playing_) return levels;
  xmp_frame_info frame;
  xmp_get_frame_info(context_, &frame);
  xmp_module_info module;
  xmp_get_module_info(context_, &module);
  const int channels = std::min<int>(module.mod->chn, kLevelCount);
  for (int channel = 0; channel < channels; ++channel) {
    const xmp_channel_info& info = frame.channel_info[channel];
    // A sample number beyond the module's table would index outside xxs; the channel keeps level
    // 0.
    if (info.sample >= module.mod->smp) continue;
    levels[channel] = channelLevel(info.volume, sampleData(module.mod->xxs[info.sample]),
                                   static_cast<std::int64_t>(info.position), windowFrames);
  }
  return levels;
}

}  // namespace quill::driver

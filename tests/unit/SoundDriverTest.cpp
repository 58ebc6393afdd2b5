// The magazine's side of the sound driver: the loader with its unscramble and
// checks, the gating of every call, the parameter words and the shutdown.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/ImageFormat.h"
#include "drvpack/DriverPack.h"
#include "platform/Pc.h"
#include "sound/SoundDriver.h"
#include "support/TestHost.h"

namespace quill {
namespace {

namespace image = driver_image;

// Stands in for the driver's code: records which entries ran.
class RecordingDriverCode final : public FarCallTarget {
 public:
  // Byte 2 of an entry's record holds the entry's own number, which is how one function tells the
  // calls apart. Entry 2 loads a module: it finds the NUL-terminated name at the data segment plus
  // DX and reports failure by the carry flag, with the error code in AX.
  void farCall(Pc&, std::uint8_t* entry, CpuRegisters& registers) override {
    entries.push_back(entry[2]);
    if (entry[2] == 2) {
      moduleName = reinterpret_cast<const char*>(registers.dataSegment + registers.dx);
      registers.carry = failModule;
      registers.ax = failModule ? 2 : 0;
    }
  }
  // Entry numbers in the order they were called; tests clear it to look at one stretch of calls.
  std::vector<int> entries;
  std::string moduleName;
  bool failModule = false;
};

std::vector<std::uint8_t> validDataFile() {
  tools::DriverDescription description;
  // Ten different values, so a word read from the wrong place shows by its value.
  description.parameters = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  return tools::packDataFile(tools::imageOffsets(), tools::layOutDriverImage(description));
}

// Runs the driver calls inside a Pc whose far calls end in code_. Each run() makes a new host and
// Pc, but code_ and driver_ last for the whole test, so their state carries over from one run to
// the next and can be checked after the program has ended.
class DriverLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("quill-driver-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder's name is fixed by the test's name, so remains of an earlier, broken-off run have
    // to go first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void writeDataFile(const std::vector<std::uint8_t>& bytes) {
    // The tests ask for QUILLDAT.DAT, so loading works only if the name is found whatever its
    // case. Opening empties an older file, so each case in a loop replaces the one before.
    std::ofstream out(folder_ / "quilldat.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Runs body after a Pc with the recording code is up; returns the exit status.
  template <typename Body>
  int run(Body body) {
    test::TestHost host(folder_);
    Pc pc(host, {});
    pc.setFarCallTarget(&code_);
    // Both a run-time error and endProgram() end the body early and arrive here as the returned
    // status.
    return pc.run([&](Pc& machine) { body(machine); });
  }

  std::filesystem::path folder_;
  RecordingDriverCode code_;
  SoundDriver driver_;
};

TEST(Unscramble, KnownAnswerWorkedOutByHand) {
  // Plain words 1234h, 0000h over N = 2 with constant B7C3h:
  //   k=0: 1234h ^ 2 ^ B7C3h = A5F5h, rotated left 7 = FAD2h
  //   k=1: 0000h ^ 1 ^ B7C3h = B7C2h, rotated left 7 = E15Bh
  std::uint8_t bytes[] = {0xD2, 0xFA, 0x5B, 0xE1, 0x77};
  // The steps run backwards: the bytes D2h FAh are the word FAD2h, rotated right 7 it is A5F5h,
  // and ^ B7C3h ^ 2 gives 1234h, stored low byte first.
  unscrambleDriverImage(bytes, 2);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0x00);
  EXPECT_EQ(bytes[4], 0x77) << "a byte past the words stays as read";
}

TEST(Unscramble, UndoesThePackerAtEveryLengthAndOnlyThere) {
  // Covers no data, a lone byte, one word, an odd length, and lengths at and past the 40000 bytes
  // that are scrambled at most.
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{73}, std::size_t{40000},
                                   std::size_t{40001}, std::size_t{40010}}) {
    std::vector<std::uint8_t> plain(length);
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> file = tools::packDataFile({}, plain);
    // The word count N enters every word, so both sides must limit it alike: 40010 bytes are
    // unscrambled with N = 20000, not 20005. With 73 bytes N is 36 and the last byte stays plain.
    const std::size_t read = std::min<std::size_t>(length, 40000);
    // The image starts after a header of 14 bytes, which is there even when no offsets are given.
    std::vector<std::uint8_t> block(file.begin() + 14, file.begin() + 14 + static_cast<std::ptrdiff_t>(read));
    unscrambleDriverImage(block.data(), static_cast<std::uint32_t>(read / 2));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), plain.begin())) << "length " << length;
    // Two words at least, so that the count shortened by one still covers a word.
    if (read >= 4) {
      // Read at any other length, every word comes out wrong.
      std::vector<std::uint8_t> shorter(block.size());
      std::copy(file.begin() + 14, file.begin() + 14 + static_cast<std::ptrdiff_t>(read), shorter.begin());
      // Word k is mixed with N - k. With N one less it is mixed with N - 1 - k, a different number
      // for every k, so no word can come out right by chance.
      unscrambleDriverImage(shorter.data(), static_cast<std::uint32_t>(read / 2 - 1));
      for (std::size_t k = 0; k + 1 < read / 2; ++k) {
        EXPECT_NE(image::readWord(&shorter[2 * k]), image::readWord(&plain[2 * k]))
            << "length " << length << " word " << k;
      }
    }
  }
  // Equal plain words at different positions are stored differently.
  const std::vector<std::uint8_t> file = tools::packDataFile({}, std::vector<std::uint8_t>(8, 0xAA));
  // Four equal words: the first is mixed with 4 and the second with 3.
  EXPECT_NE(image::readWord(&file[14]), image::readWord(&file[16]));
}

TEST_F(DriverLoader, LoadsAValidImageAndReachesItsParameterWords) {
  writeDataFile(validDataFile());
  run([&](Pc& pc) {
    driverLoad(pc, driver_, "QUILLDAT.DAT");
    ASSERT_TRUE(driver_.driverLoaded);
    for (std::uint16_t channel = 1; channel <= 4; ++channel) {
      // The channel levels are parameter words 6 to 9, which hold 7 to 10 here, so channel 1 gives
      // 7 and channel 4 gives 10.
      EXPECT_EQ(driverChannelLevel(driver_, channel), 6 + channel);
    }
    // Without the range check channel 0 would read word 5, the volume, and return 6; channel 5
    // would read past the ten words.
    for (const std::uint16_t outside : {std::uint16_t{0}, std::uint16_t{5}, std::uint16_t{0xFFFF}}) {
      EXPECT_EQ(driverChannelLevel(driver_, outside), 0);
    }
    driverSetup(pc, driver_, 4, 75, 1, 7, 220);
    driverSetVolume(pc, driver_, 33);
    // Setup fills words 0 to 4 and the volume is word 5. The block's offset counts from the start
    // of the image.
    const std::uint8_t* words = driver_.driverImage + driver_.parameterBlockOffset;
    const std::uint16_t expected[] = {4, 75, 1, 7, 220, 33};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image::readWord(words + 2 * i), expected[i]) << "word " << i;
    // Kept to show that the second load returns before it opens a file or takes memory: no file
    // has the name it is given.
    std::uint8_t* const block = driver_.driverImage;
    driverLoad(pc, driver_, "another name");  // a second load changes nothing
    EXPECT_EQ(driver_.driverImage, block);
  });
}

TEST_F(DriverLoader, FailuresStopWithTheirRunTimeErrors) {
  const std::vector<std::uint8_t> valid = validDataFile();
  // Changes a word of the finished file, low byte first. This suits the header, whose offsets are
  // stored plain; the image behind it is scrambled.
  auto withWord = [&](std::size_t at, std::uint16_t value) {
    std::vector<std::uint8_t> bytes = valid;
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    return bytes;
  };
  // Adds one whole word, so the length stays even and only the size is wrong.
  std::vector<std::uint8_t> lengthened = valid;
  lengthened.push_back(0);
  lengthened.push_back(0);
  tools::DriverDescription description;
  std::vector<std::uint8_t> plain = tools::layOutDriverImage(description);
  plain[image::kSettingsBytes + 2] = 5;  // entry 0's record names entry 5
  // The image packed with one plain word changed (an offset from its start).
  auto withImageWord = [&](std::size_t at, std::uint16_t value) {
    // The change is made before packing, so it reaches the loader as a properly scrambled image
    // with one bad value. layOutDriverImage() would refuse such a value in the description.
    std::vector<std::uint8_t> bytes = tools::layOutDriverImage(description);
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    return tools::packDataFile(tools::imageOffsets(), bytes);
  };
  using Field = image::SettingsOffsets;
  // The seventh header offset, at bytes 12 and 13 of the file, is where the parameter block
  // starts.
  const std::size_t parameters = tools::imageOffsets()[6];
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    int status;
  };
  // A header that cannot be read in full ends with 100; everything wrong after that ends with the
  // invalid-image error. The values 7999, 48001, 101, 0 and 65 lie just outside their ranges, so a
  // limit that is off by one shows.
  const std::vector<Case> cases = {
      {"header of 13 bytes", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 13), 100},
      {"header only", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 14), kRuntimeInvalidDriverImage},
      {"truncated image", std::vector<std::uint8_t>(valid.begin(), valid.end() - 2), kRuntimeInvalidDriverImage},
      {"lengthened image", lengthened, kRuntimeInvalidDriverImage},
      {"entry offset outside", withWord(6, 39990), kRuntimeInvalidDriverImage},
      {"parameter block odd", withWord(12, 53), kRuntimeInvalidDriverImage},
      {"parameter block outside", withWord(12, 60), kRuntimeInvalidDriverImage},
      {"entry record missing", withWord(2, 0), kRuntimeInvalidDriverImage},
      {"entry record of another entry", tools::packDataFile(tools::imageOffsets(), plain), kRuntimeInvalidDriverImage},
      {"settings magic", withImageWord(Field::magic, 0x5851), kRuntimeInvalidDriverImage},
      {"version 0", withImageWord(Field::version, 0), kRuntimeInvalidDriverImage},
      {"version 2", withImageWord(Field::version, 2), kRuntimeInvalidDriverImage},
      {"card rate 7999 Hz", withImageWord(Field::cardRateHz, 7999), kRuntimeInvalidDriverImage},
      {"card rate 48001 Hz", withImageWord(Field::cardRateHz, 48001), kRuntimeInvalidDriverImage},
      {"stereo separation 101", withImageWord(Field::stereoSeparation, 101), kRuntimeInvalidDriverImage},
      {"level window 0", withImageWord(Field::levelWindowFrames, 0), kRuntimeInvalidDriverImage},
      {"initial volume 65", withImageWord(parameters + 2 * 5, 65), kRuntimeInvalidDriverImage},
      {"initial level 4 of 65", withImageWord(parameters + 2 * 9, 65), kRuntimeInvalidDriverImage},
      {"parameter block over the settings", withWord(12, 8), kRuntimeInvalidDriverImage},
  };
  for (const Case& c : cases) {
    writeDataFile(c.file);
    // A new driver for each case: one left loaded by a case that wrongly passed would make the
    // next load return at once.
    SoundDriver driver;
    bool loaded = false;
    EXPECT_EQ(run([&](Pc& pc) {
                driverLoad(pc, driver, "QUILLDAT.DAT");
                // Reached only if driverLoad() returns, which it must not do after an error.
                loaded = true;
              }),
              c.status)
        << c.what;
    EXPECT_FALSE(loaded) << c.what;
  }
  EXPECT_TRUE(code_.entries.empty()) << "nothing of a bad image ran";
}

TEST_F(DriverLoader, EveryRangedWordLoadsAtBothEndsOfItsRange) {
  // The counterpart of the failures above: the limits themselves are allowed.
  for (const image::WordRange& range : image::kWordRanges) {
    for (const std::uint16_t value : {range.min, range.max}) {
      std::vector<std::uint8_t> plain = tools::layOutDriverImage({});
      // Some ranges give their offset from the start of the image, others from the parameter
      // block, which has to be added.
      const std::size_t at = range.offset + (range.inParameterBlock ? tools::imageOffsets()[6] : 0);
      plain[at] = static_cast<std::uint8_t>(value & 0xFF);
      plain[at + 1] = static_cast<std::uint8_t>(value >> 8);
      writeDataFile(tools::packDataFile(tools::imageOffsets(), plain));
      SoundDriver driver;
      EXPECT_EQ(run([&](Pc& pc) { driverLoad(pc, driver, "QUILLDAT.DAT"); }), 0) << range.name << " " << value;
      EXPECT_TRUE(driver.driverLoaded) << range.name << " " << value;
    }
  }
}

TEST(DriverPacker, RefusesAWordOutsideItsRange) {
  tools::DriverDescription description;
  description.cardRateHz = 48001;
  EXPECT_THROW(tools::layOutDriverImage(description), std::runtime_error);
  // Starts again from valid defaults, so the second refusal can only come from the parameter word.
  description = {};
  description.parameters[6] = 65;
  EXPECT_THROW(tools::layOutDriverImage(description), std::runtime_error);
}

TEST_F(DriverLoader, MissingFileDirectoryAndFullHeap) {
  // The statuses are the run-time error numbers: 2 for a file not found, 5 for access denied, 203
  // for a full heap. A failed load leaves driver_ unloaded, so the same one can be tried again.
  EXPECT_EQ(run([&](Pc& pc) { driverLoad(pc, driver_, "QUILLDAT.DAT"); }), 2);
  std::filesystem::create_directory(folder_ / "QUILLDAT.DAT");
  EXPECT_EQ(run([&](Pc& pc) { driverLoad(pc, driver_, "QUILLDAT.DAT"); }), 5);
  // The directory must go before the data file is written, since both names match when case is
  // ignored.
  std::filesystem::remove(folder_ / "QUILLDAT.DAT");
  writeDataFile(validDataFile());
  EXPECT_EQ(run([&](Pc& pc) {
              // Even this small block leaves too little heap for the driver.
              pc.allocateBlock(16);
              driverLoad(pc, driver_, "QUILLDAT.DAT");
            }),
            203);
}

TEST_F(DriverLoader, EveryCallIsGatedOnTheLoadAndTheModule) {
  writeDataFile(validDataFile());
  run([&](Pc& pc) {
    // With every gate open these five calls run entries 0, 1, 3, 4 and 5, in that order.
    auto allCalls = [&] {
      driverNoSpeaker(pc, driver_);
      driverInit(pc, driver_);
      driverPlay(pc, driver_);
      driverStop(pc, driver_);
      driverClose(pc, driver_);
    };
    // Before the load.
    driverSetup(pc, driver_, 1, 2, 3, 4, 5);
    driverSetVolume(pc, driver_, 9);
    // Without a driver, loading a module counts as success and does nothing, so the program can go
    // on silently.
    EXPECT_EQ(driverLoadModule(pc, driver_, "Music.mod"), 0);
    allCalls();
    driverFree(pc, driver_);
    EXPECT_EQ(driverChannelLevel(driver_, 1), 0);
    EXPECT_TRUE(code_.entries.empty());

    // A failed module load turns off entries 3..5 only.
    driverLoad(pc, driver_, "QUILLDAT.DAT");
    code_.failModule = true;
    EXPECT_EQ(driverLoadModule(pc, driver_, "Music.mod"), 2);
    EXPECT_EQ(code_.moduleName, "Music.mod");
    allCalls();
    // The 2 is the failed module load itself; entries 0 and 1 need only the driver, not a module.
    EXPECT_EQ(code_.entries, (std::vector<int>{2, 0, 1}));
    driverSetVolume(pc, driver_, 40);
    // Byte 10 is word 5, the volume: it is written straight into the image and needs no module.
    EXPECT_EQ(image::readWord(driver_.driverImage + driver_.parameterBlockOffset + 10), 40);

    // A successful retry turns them on again.
    code_.failModule = false;
    code_.entries.clear();
    EXPECT_EQ(driverLoadModule(pc, driver_, "Music.mod"), 0);
    allCalls();
    EXPECT_EQ(code_.entries, (std::vector<int>{2, 0, 1, 3, 4, 5}));

    // After the free, nothing again.
    driverFree(pc, driver_);
    code_.entries.clear();
    allCalls();
    // A second free must be harmless.
    driverFree(pc, driver_);
    EXPECT_TRUE(code_.entries.empty());
    EXPECT_EQ(driverChannelLevel(driver_, 2), 0);
  });
}

TEST_F(DriverLoader, ModuleNamesUpTo254CharactersAreHandedOverWithTheirNul) {
  writeDataFile(validDataFile());
  run([&](Pc& pc) {
    driverLoad(pc, driver_, "QUILLDAT.DAT");
    const std::string longest(254, 'm');
    EXPECT_EQ(driverLoadModule(pc, driver_, longest), 0);
    EXPECT_EQ(code_.moduleName, longest);
    // The buffer has 256 bytes in use: the length in byte 0, the characters in 1 to 254 and the
    // NUL in 255. One more character would push the NUL out to byte 256.
    EXPECT_EQ(driver_.moduleNameBuffer[0], 254);
    EXPECT_EQ(driver_.moduleNameBuffer[255], 0);
    code_.entries.clear();
    EXPECT_NE(driverLoadModule(pc, driver_, std::string(255, 'm')), 0);
    EXPECT_TRUE(code_.entries.empty()) << "a name that cannot fit is refused without a call";
  });
}

TEST_F(DriverLoader, TheShutdownRegisteredAtPlayStopsClosesAndFrees) {
  writeDataFile(validDataFile());
  const int status = run([&](Pc& pc) {
    driverLoad(pc, driver_, "QUILLDAT.DAT");
    driverLoadModule(pc, driver_, "Music.mod");
    driverPlay(pc, driver_);
    // Playing twice must not make the shutdown stop and close twice: 4 and 5 are expected once
    // each.
    driverPlay(pc, driver_);
    // Drops the calls made so far, so only those made by the shutdown are compared.
    code_.entries.clear();
    pc.endProgram(255);
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(code_.entries, (std::vector<int>{4, 5}));
  // The shutdown frees the driver too, after stopping and closing it.
  EXPECT_FALSE(driver_.driverLoaded);
}

TEST_F(DriverLoader, AnOrderlyEndLeavesTheShutdownNothingToDo) {
  writeDataFile(validDataFile());
  run([&](Pc& pc) {
    driverLoad(pc, driver_, "QUILLDAT.DAT");
    driverLoadModule(pc, driver_, "Music.mod");
    driverPlay(pc, driver_);
    driverStop(pc, driver_);
    driverClose(pc, driver_);
    driverFree(pc, driver_);
    // Cleared after the orderly stop and close, so a 4 or 5 found later could only come from the
    // shutdown running them again.
    code_.entries.clear();
    pc.endProgram(0);
  });
  EXPECT_TRUE(code_.entries.empty());
}

}  // namespace
}  // namespace quill

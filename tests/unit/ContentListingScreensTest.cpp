// The programming listing as compiled into the program: its screens against the layout, and
// the listing itself compiled with the system's C compiler and run, its crunched output
// decoded back by the program's own decoder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "content/IssueContent.h"
#include "core/ListingBuild.h"
#include "core/ListingLayout.h"
#include "core/ToolFiles.h"
#include "display/Crunch.h"
#include "platform/Pc.h"
#include "support/TestHost.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// 80 columns by 25 rows, two bytes a cell: the character first, then its attribute.
constexpr std::size_t kScreenBytes = 4000;

TEST(ContentListing, CompiledScreensMeetTheLayout) {
  const tools::ListingLayout layout = tools::parseListingLayout(tools::readWholeFile(QUILL_LISTING_LAYOUT));
  ASSERT_EQ(content::listingScreens.size(), static_cast<std::size_t>(kListingScreens));
  ASSERT_EQ(layout.screens.size(), content::listingScreens.size());
  std::vector<std::string_view> lines;
  for (std::size_t s = 0; s < layout.screens.size(); ++s) {
    const std::span<const std::string_view> screen = content::listingScreens[s].lines;
    EXPECT_EQ(screen.size(), static_cast<std::size_t>(layout.screens[s].lines)) << "screen " << s + 1;
    lines.insert(lines.end(), screen.begin(), screen.end());
  }
  for (const tools::SourceError& fault : tools::listingMismatches(lines, layout)) {
    ADD_FAILURE() << "line " << fault.line() << ": " << fault.what();
  }
}

// The listing as one text, its lines joined by line ends.
std::string listingText() {
  std::string text;
  for (const ListingScreen& screen : content::listingScreens) {
    for (std::string_view line : screen.lines) {
      // Every line gets a line end, the last one too, so the compiler sees a complete last line.
      text.append(line).append("\n");
    }
  }
  return text;
}

// A screen dump as the PC holds it after a mode set, then written over: coloured words, a
// run of spaces between them, a run of one character, a blinking word, characters below 32,
// a row of spaces on blue to its end and a character in the very last cell.
std::vector<std::uint8_t> testScreen() {
  std::vector<std::uint8_t> cells;
  for (std::size_t i = 0; i < kScreenBytes / 2; ++i) {
    cells.push_back(' ');
    cells.push_back(0x07);
  }
  // Writes text from a cell on, all in one attribute, and leaves the other cells alone. Nothing
  // stops it at the end of a row or of the screen, so the caller must keep the text inside: row
  // 24, column 79 is cell 1999, whose bytes 3998 and 3999 are the last two.
  const auto put = [&](int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t cell = static_cast<std::size_t>(row * 80 + column) + i;
      cells[2 * cell] = static_cast<std::uint8_t>(text[i]);
      cells[2 * cell + 1] = attribute;
    }
  };
  put(0, 0, "QUILL", 0x1E);
  put(0, 5, " issue", 0x0B);
  put(0, 30, "#1", 0x0F);
  // Forty characters from column 3 end in column 42, so the three asterisks at 43 follow with no
  // gap: one run has to end exactly where another begins.
  put(2, 3, std::string(40, '\xC4'), 0x0A);
  put(2, 43, std::string(3, '*'), 0x0C);
  // Attribute 0x8C is the blink bit with colour 12 on black. The five spaces after it blink too
  // but change both colours, so the spaces cannot be taken for plain gaps.
  put(4, 10, "NEW!", 0x8C);
  put(4, 14, "     ", 0xF0);
  // The length of 9 is given because the text holds a zero byte, at which a view made from the
  // bare literal would end.
  put(6, 0, std::string_view("\x01\x02\x18\x19\x1A\x1B\x00 x", 9), 0x4E);
  put(8, 0, std::string(80, ' '), 0x17);
  put(24, 79, "Z", 0x2F);
  return cells;
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure there leaves only this
// helper; the calling test is marked as failed but goes on.
void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// The result of std::system is a wait status, not the exit code itself. A command ended by a
// signal gives -1, which matches neither success nor EXIT_FAILURE.
int exitStatusOf(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The screen the program's decoder makes of a stream, on a freshly set text mode.
std::vector<std::uint8_t> uncrunched(const std::string& stream) {
  test::TestHost host;
  Pc pc(host, {});
  std::vector<std::uint8_t> cells;
  pc.run([&](Pc& machine) {
    machine.setVideoMode(3);
    // The bytes are not copied here, so the stream has to outlive the run. Its length is narrowed
    // to 16 bits, which holds at most 65535.
    const CrunchedScreen screen{"listing", reinterpret_cast<const std::uint8_t*>(stream.data()),
                                static_cast<std::uint16_t>(stream.size())};
    uncrunchScreen(machine, screen, 0);
    // The text buffer belongs to the machine, so its cells are copied out while the callback still
    // has it.
    cells.assign(machine.textBuffer(), machine.textBuffer() + kScreenBytes);
  });
  return cells;
}

TEST(ContentListing, CompiledAndRunTheListingCrunchesAScreenThatDecodesBackWhole) {
  const std::string compiler = QUILL_LISTING_CC;
  if (compiler.empty()) {
    GTEST_SKIP() << "no C compiler was found when the build was configured, so the listing "
                    "cannot be compiled";
  }
  const fs::path dir = fs::temp_directory_path() / ("quill-listing-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string quoted = "'" + dir.string() + "/";
  writeFile(dir / "listing.c", listingText());
  ASSERT_EQ(exitStatusOf("'" + compiler + "' -std=c89 -pedantic -Wall -Wextra -Werror " + quoted + "listing.c' -o " +
                         quoted + "crunch' 2> " + quoted + "cc.txt'"),
            0)
      << tools::readWholeFile((dir / "cc.txt").string());

  const std::vector<std::uint8_t> screen = testScreen();
  writeFile(dir / "screen.bin", std::string(screen.begin(), screen.end()));
  writeFile(dir / "short.bin", std::string(100, 'x'));
  struct Run {
    const char* how;
    std::string arguments;
  };
  const Run runs[] = {{"a file named", quoted + "screen.bin'"}, {"standard input", "< " + quoted + "screen.bin'"}};
  for (const Run& run : runs) {
    ASSERT_EQ(exitStatusOf(quoted + "crunch' " + run.arguments + " > " + quoted + "out.cru'"), 0) << run.how;
    const std::string stream = tools::readWholeFile((dir / "out.cru").string());
    ASSERT_GE(stream.size(), 2u) << run.how;
    EXPECT_LE(static_cast<std::uint8_t>(stream[0]), 15) << run.how << ": no foreground code first";
    EXPECT_EQ(stream[1], 16) << run.how << ": no black background second";
    const std::vector<std::uint8_t> back = uncrunched(stream);
    for (std::size_t cell = 0; cell < kScreenBytes / 2; ++cell) {
      if (back[2 * cell] != screen[2 * cell] || back[2 * cell + 1] != screen[2 * cell + 1]) {
        ADD_FAILURE() << run.how << ": row " << cell / 80 << ", column " << cell % 80 << " holds "
                      << int{back[2 * cell]} << "/" << int{back[2 * cell + 1]} << ", not " << int{screen[2 * cell]}
                      << "/" << int{screen[2 * cell + 1]};
        break;
      }
    }
  }

  EXPECT_EQ(exitStatusOf(quoted + "crunch' " + quoted + "short.bin' > /dev/null 2> " + quoted + "err.txt'"),
            EXIT_FAILURE);
  EXPECT_NE(tools::readWholeFile((dir / "err.txt").string()).find("not a 4000-byte screen dump"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quill

/*
 * Turns the compiled content tables into UTF-8 lines and writes them out. exportIssue drives the
 * work: it makes the folders, gets each text from a line-building function, hands it to
 * writeLines, and ends with the menu picture and the HTML page. The public line builders touch no
 * files, so the HTML page draws on them too. Pages and screens are numbered from 1 and become
 * table indexes only at the lookup. A failed text write throws, which ends the export but leaves
 * the earlier files in place.
 */
#include "quill-export/IssueExport.h"

#include <array>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "host/Cp437.h"
#include "host/snapshot/Png.h"
#include "quill-export/IssueHtml.h"
#include "sections/ArticleCatalogue.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

using Lines = std::vector<std::string>;

void trimTrailingEmptyLines(Lines& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

Lines pcLines(std::initializer_list<std::string_view> lines) {
  Lines text;
  for (const std::string_view line : lines) text.push_back(pcTextToUtf8(line));
  return text;
}

// The menu picture as the VGA shows it, its 6-bit DAC levels widened to 8 bits.
void writeMenuPicture(const fs::path& file) {
  IndexedImage image;
  image.width = 320;
  image.height = 200;
  // The count comes from kFrameBufferBytes, so it has to agree with the width and height set
  // above.
  image.indices.assign(content::menuPicture.pixels, content::menuPicture.pixels + kFrameBufferBytes);
  for (std::size_t colour = 0; colour < 256; ++colour) {
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint8_t level = content::magazinePalette[3 * colour + c] & 63;
      // Repeating the top two bits at the bottom makes the range reach full white: 63 gives 252 |
      // 3 = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
      rgb[c] = static_cast<std::uint8_t>(level << 2 | level >> 4);
    }
    image.palette.push_back(rgb);
  }
  writeIndexedPng(file, image);
}

}  // namespace

Lines listingLines() {
  Lines text;
  for (const ListingScreen& screen : content::listingScreens) {
    for (const std::string_view line : screen.lines) text.push_back(pcTextToUtf8(line));
  }
  return text;
}

Lines greetingsLines() {
  return pcLines({content::greetingLine1, content::greetingLine2, content::greetingLine3, content::greetingLine4,
                  content::greetingLine5, content::greetingLine6, content::greetingLine7, content::greetingLine8,
                  content::greetingLine9, content::greetingLine10, content::greetingLine11, content::greetingLine12,
                  content::greetingLine13, content::greetingLine14});
}

Lines farewellLines() {
  return pcLines({content::farewellLine1, content::farewellLine2, content::farewellLine3, content::farewellLine4,
                  content::farewellLine5, content::farewellLine6});
}

namespace {

void writeLines(const fs::path& file, const Lines& lines) {
  std::ofstream out(file, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  // Closing flushes the buffer, so the check below also catches a late failure such as a full
  // disk; a file that never opened fails there too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

std::vector<std::string> articlePageText(int section, int page) {
  const ArticleSection* found = findArticleSection(section);
  // An unknown section or page gives no lines rather than an error.
  if (!found || page < 1 || page > static_cast<int>(found->pages.size())) return {};
  Lines lines;
  for (const auto& slot : found->pages[static_cast<std::size_t>(page - 1)].slots) {
    lines.push_back(slot ? pcTextToUtf8(*slot) : std::string());
  }
  trimTrailingEmptyLines(lines);
  return lines;
}

std::vector<std::uint8_t> reviewScreenCells(int screen) {
  // Screen 0 wraps to a huge index, so at() throws std::out_of_range for it as for a number too
  // high.
  const CrunchedScreen& stream = content::reviewScreens.at(static_cast<std::size_t>(screen - 1));
  std::vector<std::uint8_t> cells(2 * kTextScreenCells, 0);
  // Any cell the decoder leaves unwritten then reads as a blank with attribute 0.
  for (std::size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ';
  decodeCrunched(stream.bytes, stream.length, cells.data(), 0);
  return cells;
}

std::vector<std::string> reviewScreenText(int screen) {
  const std::vector<std::uint8_t> cells = reviewScreenCells(screen);
  Lines rows;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string bytes;
    for (int column = 0; column < kScreenColumns; ++column)
      bytes += static_cast<char>(cells[2 * (row * kScreenColumns + column)]);
    // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    rows.push_back(pcScreenToUtf8(bytes));
  }
  trimTrailingEmptyLines(rows);
  return rows;
}

void exportIssue(const fs::path& dir) {
  // These come first because opening an output file does not create its folder.
  fs::create_directories(dir / "articles");
  fs::create_directories(dir / "reviews");
  writeLines(dir / "welcome.txt", pcLines({content::welcomeLine1, content::welcomeLine2}));
  writeLines(dir / "farewell.txt", farewellLines());
  for (const ArticleSection& section : content::articleSections) {
    for (int page = 1; page <= static_cast<int>(section.pages.size()); ++page) {
      writeLines(dir / "articles" / (std::string(section.name) + "-p" + std::to_string(page) + ".txt"),
                 articlePageText(section.sectionId, page));
    }
  }
  for (int screen = 1; screen <= static_cast<int>(content::reviewScreens.size()); ++screen) {
    writeLines(dir / "reviews" / ("review" + std::to_string(screen) + ".txt"), reviewScreenText(screen));
  }
  writeLines(dir / "listing.c", listingLines());
  writeLines(dir / "greetings.txt", greetingsLines());
  writeMenuPicture(dir / "menu.png");
  std::ofstream page(dir / "issue.html", std::ios::binary);
  // The page links the picture by this relative name, so it must match the file written above.
  page << issueHtml("menu.png");
  page.close();
  if (!page) throw std::runtime_error("cannot write " + (dir / "issue.html").string());
}

}  // namespace quill

// The issue's texts for archives and screen readers, from the compiled
// tables: every line as UTF-8 text files and one HTML page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill {

// The lines of an article page as a reader sees them: from slot 1 to its last
// line, an empty slot as an empty line, PC characters as their Unicode forms.
std::vector<std::string> articlePageText(int section, int page);

// The 25 rows a review screen shows (1..6), trailing blanks and empty rows cut.
std::vector<std::string> reviewScreenText(int screen);
// A review screen's text memory: 80x25 cells of character and attribute.
std::vector<std::uint8_t> reviewScreenCells(int screen);

// The listing's lines, the greetings' and the farewell's, as UTF-8.
std::vector<std::string> listingLines();
std::vector<std::string> greetingsLines();
std::vector<std::string> farewellLines();

// Writes DIR/welcome.txt, farewell.txt, articles/NAME-pN.txt, reviews/reviewN.txt,
// listing.c, greetings.txt, issue.html and the menu picture it shows, menu.png; throws std::runtime_error naming the
// file that cannot be written.
void exportIssue(const std::filesystem::path& dir);

}  // namespace quill

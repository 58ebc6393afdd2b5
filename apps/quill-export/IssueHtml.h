// The issue as one HTML page to read: a contents list, the sections in the
// menu's order, each article's pages run together into paragraphs (a page
// turn is a quiet anchor inside the text, not a heading), its listed items
// kept apart, the review screens in their colours, the listing as code, and a
// stylesheet for a desktop window and a phone alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The article's pages as HTML blocks: paragraphs, lists of items and centred
// lines. pages[i] is page i+1's lines; anchors for pages after the first are
// named ID-pN.
std::string articleHtml(std::string_view id, const std::vector<std::vector<std::string>>& pages);

// One text screen (80x25 cells of a PC character and its attribute byte, as
// text memory holds them) as a <pre> of runs in the attribute's colours; the
// rows after the last one with anything to show are left out.
std::string colouredScreenHtml(const std::vector<std::uint8_t>& cells);

// The whole page; menuPictureFile: the menu picture's file beside it, empty for none.
std::string issueHtml(const std::string& menuPictureFile);

}  // namespace quill

// The sections behind the menu's buttons as the build compiles them from
// content/sections.table: what each is, the mouse zone that opens it, and for a
// graphic article the steps it takes on its way in and out. The types sit below
// both the content tables and the code that reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quill {

enum class SectionKind : std::uint8_t { Article, Reviews, Listing, Greetings };

// What an article does on its way in and out, in the order it does it.
enum class ArticleStep : std::uint8_t {
  FadeOut,          // snapshot registers 0..63, fade them to black
  Clear,            // text colour 0, clear the console: the screen goes black
  MagazinePalette,  // the magazine palette, all 256 entries at once
  Background,       // the article background becomes the current one and is shown
  DrawPage,         // the current page over it
  MenuPicture,      // the menu picture
  FadeIn,           // registers 0..63 back from black to the snapshot's colours
};

// The mouse call a zone makes just before it opens its section.
enum class ZoneCall : std::uint8_t { None, Reset, Read };

struct MouseZone {
  std::uint16_t xFrom;  // in the driver's units, two a pixel
  std::uint16_t yFrom, yTo;
  ZoneCall before;
  bool showAfterX;  // a show call once x has passed
};

struct SectionEntry {
  int id = 0;  // 1..10, the button counted from the top
  SectionKind kind = SectionKind::Article;
  std::string_view name;   // the article's file, the tour's snaps
  std::string_view label;  // the button's label in the menu picture
  MouseZone zone{};
  std::span<const ArticleStep> entry;    // articles only
  std::span<const ArticleStep> leaving;  // articles only
};

}  // namespace quill

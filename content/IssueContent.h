// The content as the build compiles it from the files in content/:
// constant tables, checked on the way.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "issue/ArticlePages.h"
#include "issue/BitmapFont.h"
#include "issue/CrunchedScreen.h"
#include "issue/ListingScreens.h"
#include "issue/Pictures.h"
#include "issue/SectionTable.h"

namespace quill::content {

// The sections behind the menu's buttons, from the top (content/sections.table).
extern const std::span<const SectionEntry> sections;

// The title screen, crunched (content/title.ans).
extern const CrunchedScreen titleScreen;

// Welcome lines 1 and 2 of the start-up (content/welcome.txt), as PC bytes.
extern const std::string_view welcomeLine1;
extern const std::string_view welcomeLine2;

// The magazine palette (content/palette.txt).
extern const Palette magazinePalette;

// The menu picture (content/menu.png), named "menuPicture".
extern const FullScreenImage menuPicture;

// The article background (content/article-background.png), named "articleBackground".
extern const FullScreenImage articleBackground;

// The 6x6 font of the graphic articles (content/font6x6.txt).
extern const BitmapFont bitmapFont;

// The pages of the graphic articles (content/articles/), in section order.
extern const std::span<const ArticleSection> articleSections;

// The six review screens (content/review1.ans .. review6.ans), crunched and
// stored back to back in one table, named "review1" .. "review6".
extern const std::array<CrunchedScreen, 6> reviewScreens;

// The programming listing (content/listing.c), screen by screen.
extern const std::span<const ListingScreen> listingScreens;

// Greetings lines 1 to 14 (content/greetings.txt), as PC bytes; line 10 is empty.
extern const std::string_view greetingLine1, greetingLine2, greetingLine3, greetingLine4, greetingLine5, greetingLine6,
    greetingLine7, greetingLine8, greetingLine9, greetingLine10, greetingLine11, greetingLine12, greetingLine13,
    greetingLine14;

// Farewell lines 1 to 6 (content/farewell.txt), as PC bytes; line 3 begins with 14 spaces.
extern const std::string_view farewellLine1;
extern const std::string_view farewellLine2;
extern const std::string_view farewellLine3;
extern const std::string_view farewellLine4;
extern const std::string_view farewellLine5;
extern const std::string_view farewellLine6;

}  // namespace quill::content

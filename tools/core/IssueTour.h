// The whole-issue tour for quill-replay (tests/tour/issue-tour.replay), written from the
// section table and the screens' counts: the DOS screen, the title, the sound set-up, every
// section opened in turn as its table entry says (by key or by mouse), paged to its end and
// left, the menu's wrap both ways, and the farewell. Snaps NAME-first and NAME-last of
// every section, and the screens between.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/SectionTable.h"

namespace quill::tools {

struct TourCounts {
  std::map<std::string, int> articlePages;  // by section name
  int reviewScreens = 0;
  int listingScreens = 0;
};

// Throws SourceError (line 0) when an article of the table has no page count.
std::string issueTour(const std::vector<SectionSpec>& sections, const TourCounts& counts);

}  // namespace quill::tools

#include "core/IssueTour.h"

#include <sstream>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

// The tour's pace, in milliseconds of virtual time.
constexpr int kMenuUpMs = 9000;    // the menu is up, answered "no speaker"
constexpr int kSettleMs = 1000;    // from opening a section (or leaving it) to the next look
constexpr int kKeyGapMs = 50;      // between two keys that follow each other
constexpr int kPageTurnMs = 150;   // from one page turn to the next
constexpr int kScreenMs = 300;     // from one text screen to the next
constexpr int kButtonHeldMs = 20;  // a click's press to its release
constexpr int kWrapLookMs = 100;   // from the last arrow move to its snap
constexpr int kFarewellMs = 6000;  // the farewell, to its last line
constexpr int kMouseX = 250;       // on every button, right of every zone's threshold
constexpr int kFirstArrowRow = 2;  // the menu's top row, and the rows' pitch
constexpr int kRowPitch = 20;
constexpr int kLabelBelowArrow = 7;  // the label's middle, below the arrow's row

class Tour {
 public:
  void at(int ms, const std::string& command) {
    const std::string time = std::to_string(ms);
    out_ << time << std::string(time.size() < 7 ? 7 - time.size() : 1, ' ') << command << '\n';
  }
  void comment(const std::string& text) { out_ << "\n# " << text << '\n'; }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// Opens the section: the arrow moved down to it and Enter, or a click on its button. Returns
// the time it was opened.
int openSection(Tour& tour, const SectionSpec& section, int& arrowRow, int ms) {
  if (section.tour == TourOpening::Mouse) {
    const int y = kFirstArrowRow + kRowPitch * (section.id - 1) + kLabelBelowArrow;
    tour.at(ms, "mouse " + std::to_string(kMouseX) + " " + std::to_string(y));
    tour.at(ms, "button down");
    tour.at(ms + kButtonHeldMs, "button up");
    return ms;
  }
  for (; arrowRow < section.id; ++arrowRow, ms += kKeyGapMs) tour.at(ms, "key Down");
  tour.at(ms, "key Enter");
  return ms;
}

// Looks at the first screen, goes through the rest with `key` every `stepMs`, looks at the
// last and leaves with `leaveKey`. Returns the time it was left.
int pageThrough(Tour& tour, const std::string& name, int opened, int screens, int stepMs, const std::string& key,
                const std::string& leaveKey) {
  int ms = opened + kSettleMs;
  tour.at(ms, "snap " + name + "-first");
  ms += kKeyGapMs;
  for (int turn = 1; turn < screens; ++turn, ms += stepMs) tour.at(ms, "key " + key);
  tour.at(ms, "snap " + name + "-last");
  tour.at(ms + kKeyGapMs, "key " + leaveKey);
  return ms + kKeyGapMs;
}

int screensOf(const SectionSpec& section, const TourCounts& counts) {
  switch (section.kind) {
    case SectionKind::Article: {
      const auto found = counts.articlePages.find(section.name);
      if (found == counts.articlePages.end()) {
        throw SourceError(0, "the article '" + section.name + "' has no pages in the layout");
      }
      return found->second;
    }
    case SectionKind::Reviews: return counts.reviewScreens;
    case SectionKind::Listing: return counts.listingScreens;
    case SectionKind::Greetings: return 1;
  }
  return 1;
}

// Text screens pause for any key; the articles turn with Down and the greetings stay: both
// are left with Esc.
int visit(Tour& tour, const SectionSpec& section, const TourCounts& counts, int& arrowRow, int ms) {
  tour.comment(section.name + ", by " + (section.tour == TourOpening::Key ? "key" : "mouse"));
  const int opened = openSection(tour, section, arrowRow, ms);
  const int screens = screensOf(section, counts);
  const bool paused = section.kind == SectionKind::Reviews || section.kind == SectionKind::Listing;
  if (paused) return pageThrough(tour, section.name, opened, screens, kScreenMs, "Space", "Space");
  return pageThrough(tour, section.name, opened, screens, kPageTurnMs, "Down", "Esc");
}

}  // namespace

std::string issueTour(const std::vector<SectionSpec>& sections, const TourCounts& counts) {
  Tour tour;
  tour.at(0, "snap dos");
  tour.at(1200, "snap title");
  tour.at(6900, "snap dialogue");
  tour.at(7000, "key n");
  tour.at(7050, "key Enter");
  tour.at(kMenuUpMs, "snap menu");
  int arrowRow = 1;
  int ms = kMenuUpMs + 100;
  for (const SectionSpec& section : sections) ms = visit(tour, section, counts, arrowRow, ms) + kSettleMs;

  const int buttons = static_cast<int>(sections.size());
  tour.comment("the menu's wrap: Down to the last button's row and past it to the first's, then Up back");
  for (; arrowRow <= buttons; ++arrowRow, ms += kKeyGapMs) tour.at(ms, "key Down");
  ms += kWrapLookMs - kKeyGapMs;
  tour.at(ms, "snap wrapped-down");
  tour.at(ms += kKeyGapMs, "key Up");
  tour.at(ms += kWrapLookMs, "snap wrapped-up");

  tour.comment("the farewell; the program ends by itself");
  tour.at(ms += kKeyGapMs, "key Esc");
  tour.at(ms + kFarewellMs, "snap farewell");
  return "# A reader's whole visit to the issue, for quill-replay: the DOS screen, the title, the\n"
         "# sound set-up, every section opened from the menu as content/sections.table says, paged\n"
         "# to its end and left, the menu's wrap both ways, and the farewell.\n"
         "# Snaps: NAME-first and NAME-last of every section, and the screens between.\n"
         "# Written by quill_sectiontable from content/sections.table and the layouts; after changing\n"
         "# them, write it again: cmake --build build --target quill_write_tour\n\n" +
         tour.text();
}

}  // namespace quill::tools

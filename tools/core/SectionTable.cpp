#include "core/SectionTable.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "core/CppSource.h"
#include "core/LayoutWords.h"
#include "core/SourceError.h"
#include "core/TextPack.h"

namespace quill::tools {
namespace {

struct StepName {
  std::string_view word;
  ArticleStep step;
  std::string_view cpp;
};

constexpr StepName kSteps[] = {
    {"fade-out", ArticleStep::FadeOut, "FadeOut"},
    {"clear", ArticleStep::Clear, "Clear"},
    {"palette", ArticleStep::MagazinePalette, "MagazinePalette"},
    {"background", ArticleStep::Background, "Background"},
    {"page", ArticleStep::DrawPage, "DrawPage"},
    {"menu", ArticleStep::MenuPicture, "MenuPicture"},
    {"fade-in", ArticleStep::FadeIn, "FadeIn"},
};

constexpr std::pair<std::string_view, SectionKind> kKinds[] = {
    {"article", SectionKind::Article},
    {"reviews", SectionKind::Reviews},
    {"listing", SectionKind::Listing},
    {"greetings", SectionKind::Greetings},
};

constexpr std::pair<std::string_view, ZoneCall> kZoneCalls[] = {
    {"none", ZoneCall::None}, {"reset", ZoneCall::Reset}, {"read", ZoneCall::Read}};

template <typename Value, std::size_t N>
Value lookUp(const std::pair<std::string_view, Value> (&names)[N], const std::string& word, int fileLine,
             const std::string& what) {
  for (const auto& [name, value] : names) {
    if (name == word) return value;
  }
  std::string known;
  for (const auto& entry : names) known += (known.empty() ? "" : ", ") + std::string(entry.first);
  throw SourceError(fileLine, what + " '" + word + "' is not one of " + known);
}

bool isName(const std::string& word) {
  return !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

// The lines seen for the section being read, so that each is given once and none is missing.
struct Seen {
  bool zone = false, enter = false, leave = false, tour = false;
};

// Everything after the first `skip` words of the line, spaces inside kept.
std::string restOfLine(std::string_view line, std::size_t skip) {
  std::string_view rest = line.substr(0, line.find('#'));
  for (std::size_t word = 0; word < skip; ++word) {
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    rest.remove_prefix(std::min(rest.find_first_of(" \t"), rest.size()));
  }
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  return std::string(rest);
}

SectionSpec readSection(std::string_view line, const std::vector<std::string>& words, int fileLine, int due) {
  if (words.size() < 5) throw SourceError(fileLine, "write a section as 'section ID KIND NAME LABEL'");
  SectionSpec section;
  section.fileLine = fileLine;
  section.id = parseLayoutNumber(words[1], 1, kMenuButtons, fileLine, "section");
  if (section.id != due) {
    throw SourceError(fileLine, "section " + words[1] + " where section " + std::to_string(due) +
                                    " is due; the sections stand in the menu's order, 1, 2, 3, ...");
  }
  section.kind = lookUp(kKinds, words[2], fileLine, "kind");
  if (!isName(words[3])) {
    throw SourceError(fileLine, "name '" + words[3] + "': use lower-case letters, digits and '-'");
  }
  section.name = words[3];
  section.label = restOfLine(line, 4);
  return section;
}

void readZone(SectionSpec& section, const std::vector<std::string>& words, int fileLine) {
  const std::size_t dash = words.size() == 8 ? words[4].find('-') : std::string::npos;
  if (dash == std::string::npos || words[1] != "x" || words[3] != "y" || words[5] != "before" ||
      (words[7] != "show" && words[7] != "noshow")) {
    throw SourceError(fileLine, "write a zone as 'zone x X y FROM-TO before none|reset|read show|noshow'");
  }
  MouseZone& zone = section.zone;
  zone.xFrom = static_cast<std::uint16_t>(parseLayoutNumber(words[2], 0, 639, fileLine, "zone x"));
  zone.yFrom = static_cast<std::uint16_t>(parseLayoutNumber(words[4].substr(0, dash), 0, 199, fileLine, "zone y"));
  zone.yTo = static_cast<std::uint16_t>(parseLayoutNumber(words[4].substr(dash + 1), 0, 199, fileLine, "zone y"));
  if (zone.yTo < zone.yFrom) throw SourceError(fileLine, "zone y " + words[4] + ": FROM is past TO");
  zone.before = lookUp(kZoneCalls, words[6], fileLine, "zone before");
  zone.showAfterX = words[7] == "show";
}

std::vector<ArticleStep> readSteps(const std::vector<std::string>& words, int fileLine) {
  if (words.size() < 2) throw SourceError(fileLine, "'" + words[0] + "' names no steps");
  std::vector<ArticleStep> steps;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto found =
        std::find_if(std::begin(kSteps), std::end(kSteps), [&](const StepName& step) { return step.word == words[i]; });
    if (found == std::end(kSteps)) {
      throw SourceError(
          fileLine, "step '" + words[i] + "' is not one of fade-out, clear, palette, background, page, menu, fade-in");
    }
    steps.push_back(found->step);
  }
  return steps;
}

bool has(const std::vector<ArticleStep>& steps, ArticleStep step) {
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

std::string describe(const SectionSpec& section) {
  return "section " + std::to_string(section.id) + " (" + section.name + ")";
}

// The lines a finished entry must have, and must not.
void checkComplete(const SectionSpec& section, const Seen& seen) {
  const auto missing = [&](const std::string& what) {
    throw SourceError(section.fileLine, describe(section) + " has no " + what);
  };
  if (section.label.empty()) missing("label: the menu picture would show an empty button");
  if (!seen.zone) missing("'zone' line: no mouse click could open it");
  if (!seen.tour) missing("'tour' line: the whole-issue tour would not know how to open it");
  const bool article = section.kind == SectionKind::Article;
  if (article && !seen.enter) missing("'enter' line: the article would open on nothing");
  if (article && !seen.leave) missing("'leave' line: the reader could not get back to the menu");
  if (!article && (seen.enter || seen.leave)) {
    throw SourceError(section.fileLine, describe(section) +
                                            " is not an article: its steps are its kind's own, "
                                            "so it takes no 'enter' or 'leave' line");
  }
  if (article && !(has(section.entry, ArticleStep::Background) && has(section.entry, ArticleStep::DrawPage))) {
    throw SourceError(section.fileLine, describe(section) +
                                            ": its 'enter' steps must show the background "
                                            "and draw the page");
  }
  if (article && !has(section.leaving, ArticleStep::MenuPicture)) {
    throw SourceError(section.fileLine, describe(section) + ": its 'leave' steps must show the menu picture");
  }
}

void markOnce(bool& seen, const std::string& what, int fileLine) {
  if (seen) throw SourceError(fileLine, "'" + what + "' is given twice for this section");
  seen = true;
}

}  // namespace

std::vector<SectionSpec> parseSectionTable(std::string_view text) {
  std::vector<SectionSpec> sections;
  std::set<std::string> names;
  Seen seen;
  int fileLine = 0;
  for (std::string_view line : splitTextLines(text)) {
    ++fileLine;
    const std::vector<std::string> words = layoutWords(line);
    if (words.empty()) continue;
    if (words[0] == "section") {
      if (!sections.empty()) checkComplete(sections.back(), seen);
      sections.push_back(readSection(line, words, fileLine, static_cast<int>(sections.size()) + 1));
      if (!names.insert(sections.back().name).second) {
        throw SourceError(fileLine, "the name '" + sections.back().name + "' is taken by an earlier section");
      }
      seen = Seen{};
      continue;
    }
    if (sections.empty()) throw SourceError(fileLine, "'" + words[0] + "' before the first section");
    SectionSpec& section = sections.back();
    if (words[0] == "zone") {
      markOnce(seen.zone, "zone", fileLine);
      readZone(section, words, fileLine);
    } else if (words[0] == "enter") {
      markOnce(seen.enter, "enter", fileLine);
      section.entry = readSteps(words, fileLine);
    } else if (words[0] == "leave") {
      markOnce(seen.leave, "leave", fileLine);
      section.leaving = readSteps(words, fileLine);
    } else if (words[0] == "tour") {
      markOnce(seen.tour, "tour", fileLine);
      if (words.size() != 2 || (words[1] != "key" && words[1] != "mouse")) {
        throw SourceError(fileLine, "write it as 'tour key' or 'tour mouse'");
      }
      section.tour = words[1] == "key" ? TourOpening::Key : TourOpening::Mouse;
    } else {
      throw SourceError(fileLine, "unknown line '" + words[0] + "': expected section, zone, enter, leave or tour");
    }
  }
  if (sections.empty()) throw SourceError(0, "no sections");
  checkComplete(sections.back(), seen);
  if (sections.size() != kMenuButtons) {
    throw SourceError(0, "the menu has " + std::to_string(kMenuButtons) + " buttons, and the table names " +
                             std::to_string(sections.size()) + " sections");
  }
  return sections;
}

std::string_view kindName(SectionKind kind) {
  for (const auto& [name, value] : kKinds) {
    if (value == kind) return name;
  }
  return "?";
}

namespace {

std::string cppSteps(const std::vector<ArticleStep>& steps) {
  std::string out;
  for (ArticleStep step : steps) {
    const auto found =
        std::find_if(std::begin(kSteps), std::end(kSteps), [&](const StepName& name) { return name.step == step; });
    out += (out.empty() ? "" : ", ") + std::string("ArticleStep::") + std::string(found->cpp);
  }
  return out;
}

std::string cppKind(SectionKind kind) {
  switch (kind) {
    case SectionKind::Article: return "SectionKind::Article";
    case SectionKind::Reviews: return "SectionKind::Reviews";
    case SectionKind::Listing: return "SectionKind::Listing";
    case SectionKind::Greetings: return "SectionKind::Greetings";
  }
  return "";
}

std::string cppZone(const MouseZone& zone) {
  const char* call = zone.before == ZoneCall::None ? "None" : zone.before == ZoneCall::Reset ? "Reset" : "Read";
  return "{" + std::to_string(zone.xFrom) + ", " + std::to_string(zone.yFrom) + ", " + std::to_string(zone.yTo) +
         ", ZoneCall::" + call + ", " + (zone.showAfterX ? "true" : "false") + "}";
}

}  // namespace

std::string sectionTableCpp(const std::vector<SectionSpec>& sections, const std::string& includeHeader,
                            const std::string& namespaceName) {
  std::ostringstream out;
  out << "// Generated by quill_sectiontable from content/sections.table; do not edit.\n"
      << "#include \"" << includeHeader << "\"\n\n"
      << "namespace " << namespaceName << " {\nnamespace {\n\n";
  for (const SectionSpec& section : sections) {
    if (section.kind != SectionKind::Article) continue;
    out << "constexpr ArticleStep kEnter" << section.id << "[] = {" << cppSteps(section.entry) << "};\n"
        << "constexpr ArticleStep kLeave" << section.id << "[] = {" << cppSteps(section.leaving) << "};\n";
  }
  out << "\nconstexpr SectionEntry kSections[] = {\n";
  for (const SectionSpec& section : sections) {
    const bool article = section.kind == SectionKind::Article;
    const std::string id = std::to_string(section.id);
    out << "    {" << id << ", " << cppKind(section.kind) << ", " << cppStringLiteral(section.name) << ", "
        << cppStringLiteral(section.label) << ", " << cppZone(section.zone) << ", " << (article ? "kEnter" + id : "{}")
        << ", " << (article ? "kLeave" + id : "{}") << "},\n";
  }
  out << "};\n\n}  // namespace\n\nconst std::span<const SectionEntry> sections = kSections;\n\n}  // namespace "
      << namespaceName << "\n";
  return out.str();
}

}  // namespace quill::tools

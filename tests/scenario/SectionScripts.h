// Script pieces and trace readers shared by the scenario tests of the
// sections behind the menu.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "host/Cp437.h"

namespace quill::scenario {

// "No speaker" answered ahead, so the music plays on the card; the menu is up
// from about 8.2 s on, with the arrow at the editorial.
inline constexpr const char* kToTheMenu = "7000 key n\n7050 key Enter\n";
inline constexpr int kMenuUpMs = 9000;

inline std::string at(int ms, const std::string& command) { return std::to_string(ms) + " " + command + "\n"; }

// The script to the menu, then the keys that move its arrow from the
// editorial to a section (Up once for the greetings, Down otherwise) and the
// Enter that opens it; ms is left at the Enter's time.
inline std::string openFromMenu(int section, int& ms) {
  std::string script = kToTheMenu;
  ms = kMenuUpMs;
  if (section == 10) {
    script += at(ms, "key Up");
    ms += 50;
  }
  for (int row = 1; row < section && section != 10; ++row, ms += 50) script += at(ms, "key Down");
  script += at(ms, "key Enter");
  return script;
}

// A record as a test reads it: the op, with the name of a picture or screen,
// the direction of a fade, a colour, a mode, a page or a key's code.
inline std::string describe(const TraceRecord& record) {
  const auto integer = [&](std::size_t k) { return std::to_string(record.args[k].integer); };
  if (record.op == "showImage" || record.op == "uncrunchScreen" || record.op == "fadePalette") {
    return record.op + " " + record.args[0].text;
  }
  if (record.op == "setTextColour" || record.op == "setVideoMode") return record.op + " " + integer(0);
  if (record.op == "drawArticlePage") return record.op + " " + integer(0) + " " + integer(1);
  if (record.op == "readKeyCode") return record.op + " " + std::to_string(record.result ? record.result->integer : -1);
  return record.op;
}

// The calls of the given ops from the first openSection on, up to the
// program's end (a break's shutdown left out).
inline std::vector<std::string> callsAfterOpening(const std::vector<TraceRecord>& trace,
                                                  const std::vector<std::string>& ops) {
  std::vector<std::string> calls;
  bool open = false;
  for (const TraceRecord& record : trace) {
    if (record.op == "openSection") open = true;
    if (record.op == "endProgram" || (record.op == "readKeyCode" && !record.result)) break;
    if (open && std::find(ops.begin(), ops.end(), record.op) != ops.end()) calls.push_back(describe(record));
  }
  return calls;
}

inline std::u32string pcToText(std::string_view bytes) {
  std::u32string text;
  for (const char c : bytes) text += pcGlyphToUnicode(static_cast<std::uint8_t>(c));
  return text;
}

// The 25 rows a review screen shows, decoded from its compiled stream.
inline std::vector<std::u32string> reviewRows(const CrunchedScreen& screen) {
  std::array<std::uint8_t, 2 * kTextScreenCells> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ';
  decodeCrunched(screen.bytes, screen.length, cells.data(), 0);
  std::vector<std::u32string> rows(25);
  for (int cell = 0; cell < kTextScreenCells; ++cell)
    rows[static_cast<std::size_t>(cell / 80)] += pcGlyphToUnicode(cells[2 * cell]);
  return rows;
}

// The 25 rows a listing screen shows: its lines from the top, each a row.
inline std::vector<std::u32string> listingRows(const ListingScreen& screen) {
  std::vector<std::u32string> rows(25, std::u32string(80, U' '));
  for (std::size_t line = 0; line < screen.lines.size(); ++line) {
    const std::u32string text = pcToText(screen.lines[line]);
    rows[line].replace(0, text.size(), text);
  }
  return rows;
}

}  // namespace quill::scenario

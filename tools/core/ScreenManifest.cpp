#include "core/ScreenManifest.h"

#include <cctype>
#include <sstream>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

int parseNumber(const std::string& word, int low, int high, int line, const std::string& key) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Comparing used with the word's length rejects trailing characters: "12x" stops at 2 of 3. A
  // failed conversion leaves used at 0, which an empty word would match, hence the separate test
  // for empty.
  if (used != word.size() || word.empty() || value < low || value > high) {
    throw SourceError(line,
                      key + ": '" + word + "' is not a number in " + std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

bool isIdentifier(const std::string& word) {
  if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) {
    return false;
  }
  for (char c : word) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
      return false;
    }
  }
  return true;
}

void expectCount(const std::vector<std::string>& values, std::size_t count, int line, const std::string& key) {
  if (values.size() != count) {
    throw SourceError(line, key + " takes " + std::to_string(count) + " value" + (count == 1 ? "" : "s"));
  }
}

// A repeated key replaces the earlier value, except for starts-with and first-visible, which add
// to what is already there.
void applyEntry(ScreenManifest& manifest, const std::string& key, const std::vector<std::string>& values, int line) {
  constexpr int kMaxRows = 1000;
  if (key == "name") {
    expectCount(values, 1, line, key);
    manifest.name = values[0];
  } else if (key == "symbol") {
    expectCount(values, 1, line, key);
    if (!isIdentifier(values[0])) {
      throw SourceError(line, "symbol: '" + values[0] + "' is not a C++ name");
    }
    manifest.symbol = values[0];
  } else if (key == "table") {
    expectCount(values, 2, line, key);
    if (!isIdentifier(values[0])) {
      throw SourceError(line, "table: '" + values[0] + "' is not a C++ name");
    }
    manifest.tableEntry = TableEntry{values[0], parseNumber(values[1], 1, 255, line, key)};
  } else if (key == "length") {
    expectCount(values, 1, line, key);
    manifest.lengthBytes = parseNumber(values[0], 0, 65535, line, key);
  } else if (key == "newlines") {
    expectCount(values, 1, line, key);
    manifest.newLineCount = parseNumber(values[0], 0, 65535, line, key);
  } else if (key == "starts-with") {
    if (values.empty()) {
      throw SourceError(line, "starts-with takes at least one byte value");
    }
    for (const std::string& value : values) {
      manifest.startsWith.push_back(static_cast<std::uint8_t>(parseNumber(value, 0, 255, line, key)));
    }
  } else if (key == "rows") {
    expectCount(values, 1, line, key);
    // For "3..19" dots is 1, so the parts are "3" and, from position 3, "19". A missing end leaves
    // an empty part, which parseNumber rejects.
    const std::size_t dots = values[0].find("..");
    if (dots == std::string::npos) {
      throw SourceError(line, "rows: write the range as FIRST..LAST");
    }
    RowRange range{parseNumber(values[0].substr(0, dots), 1, kMaxRows, line, key),
                   parseNumber(values[0].substr(dots + 2), 1, kMaxRows, line, key)};
    if (range.first > range.last) {
      throw SourceError(line, "rows: the range " + values[0] + " is empty");
    }
    manifest.rowsWithCells = range;
  } else if (key == "first-visible") {
    expectCount(values, 2, line, key);
    manifest.firstVisible.push_back(
        FirstVisible{parseNumber(values[0], 1, kMaxRows, line, key), parseNumber(values[1], 1, 80, line, key)});
  } else {
    throw SourceError(line, "unknown key '" + key + "'");
  }
}

}  // namespace

ScreenManifest parseScreenManifest(std::string_view text) {
  ScreenManifest manifest;
  std::istringstream in{std::string(text)};
  std::string lineText;
  int line = 0;
  while (std::getline(in, lineText)) {
    // Counts blank and comment lines too, so that errors point at the line an editor shows.
    ++line;
    const std::size_t hash = lineText.find('#');
    if (hash != std::string::npos) {
      lineText.erase(hash);
    }
    std::istringstream words(lineText);
    std::string key;
    // Reading by words skips surrounding blanks, including the carriage return of a CRLF file.
    if (!(words >> key)) {
      continue;
    }
    std::vector<std::string> values;
    for (std::string value; words >> value;) {
      values.push_back(value);
    }
    applyEntry(manifest, key, values, line);
  }
  if (manifest.name.empty()) {
    throw SourceError(0, "the manifest gives no name");
  }
  // True when both places are missing or both are given, so exactly one of them gets past this
  // point. The message then tells the two cases apart by the symbol.
  if (manifest.symbol.empty() == !manifest.tableEntry) {
    throw SourceError(0, manifest.symbol.empty() ? "the manifest gives no symbol and no table entry"
                                                 : "the manifest gives both a symbol and a table entry");
  }
  return manifest;
}

std::optional<std::string> placeProblem(const ScreenManifest& manifest, std::string_view tableSymbol, int index) {
  // With no table name the index is ignored; all that matters is that the manifest names no table.
  if (tableSymbol.empty()) {
    if (manifest.tableEntry) {
      return "the manifest puts the screen in the table " + manifest.tableEntry->symbol +
             ", but the build makes it a screen of its own";
    }
    return std::nullopt;
  }
  // Builds the value as the manifest would write it, such as "reviewScreens 2", so the same text
  // serves for the comparison and as the correction in the message.
  const std::string wanted = std::string(tableSymbol) + " " + std::to_string(index);
  if (!manifest.tableEntry ||
      manifest.tableEntry->symbol + " " + std::to_string(manifest.tableEntry->index) != wanted) {
    return "the build stores this screen as entry " + std::to_string(index) + " of " + std::string(tableSymbol) +
           "; the manifest must say 'table " + wanted + "'";
  }
  return std::nullopt;
}

}  // namespace quill::tools

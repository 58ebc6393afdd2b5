/*
 * Reads the recipe text line by line into a SampleRecipeBook. A line that starts in the first
 * column names the SoundFont or opens a sample, and an indented one adds parameters to the sample
 * opened last. The value parsers know no line numbers: they throw std::invalid_argument, which
 * parseSampleRecipes turns into a SourceError with the line. Rules that join several parameters
 * wait until the whole text is read, since a sample may spread over many lines.
 */
#include "samplemaker/SampleRecipe.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "modcompose/NoteNames.h"

namespace quill::tools {

namespace {

constexpr int kMaxKeys = 6;

// Runs of blanks count as one separator, so no word is empty. The words are views into the line
// and must not outlive its text.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
      ++i;
    }
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      ++i;
    }
    if (i > start) {
      words.push_back(line.substr(start, i - start));
    }
  }
  return words;
}

// The whole text has to be consumed, so "40ms" is refused although it starts with a number. Both
// limits are allowed values.
double number(std::string_view key, std::string_view text, double min, double max) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    char range[64];
    std::snprintf(range, sizeof range, "%g..%g", min, max);
    throw std::invalid_argument(std::string(key) + "=" + std::string(text) + " is not a number in " + range);
  }
  return value;
}

// Goes through number first, so the range is checked before the cast to int. "64.0" passes as 64,
// while "64.5" is refused.
int whole(std::string_view key, std::string_view text, int min, int max) {
  const double value = number(key, text, min, max);
  if (value != static_cast<int>(value)) {
    throw std::invalid_argument(std::string(key) + "=" + std::string(text) + " is not a whole number");
  }
  return static_cast<int>(value);
}

// Cuts one key off the front per turn: "57,60,64" gives 57 and leaves "60,64". An empty piece, as
// in "57,,64", fails in number.
std::vector<int> keyList(std::string_view text) {
  std::vector<int> keys;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    keys.push_back(whole("keys", text.substr(0, comma), 0, 127));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  if (keys.empty() || keys.size() > kMaxKeys) {
    throw std::invalid_argument("keys takes 1..6 MIDI keys, like keys=57,60,64");
  }
  return keys;
}

// A key given twice keeps the later value; a second keys= replaces the list and does not extend
// it.
void setParameter(SampleRecipe& recipe, std::string_view key, std::string_view value) {
  if (key == "bank") {
    recipe.bank = whole(key, value, 0, 128);
  } else if (key == "program") {
    recipe.program = whole(key, value, 0, 127);
  } else if (key == "keys") {
    recipe.keys = keyList(value);
  } else if (key == "velocity") {
    recipe.velocity = whole(key, value, 1, 127);
  } else if (key == "note") {
    recipe.noteIndex = noteIndexOfName(value);
  } else if (key == "length_ms") {
    recipe.lengthMs = number(key, value, 10, 8000);
  } else if (key == "hold_ms") {
    recipe.holdMs = number(key, value, 0, 8000);
  } else if (key == "loop_ms") {
    recipe.loopMs = number(key, value, 0, 4000);
  } else if (key == "crossfade_ms") {
    recipe.crossfadeMs = number(key, value, 0, 1000);
  } else if (key == "fade_ms") {
    recipe.fadeMs = number(key, value, 0, 1000);
  } else if (key == "drive") {
    recipe.drive = number(key, value, 0, 20);
  } else if (key == "peak") {
    recipe.peak = number(key, value, 0.05, 1.0);
  } else {
    throw std::invalid_argument("'" + std::string(key) + "' is not a key of a sample");
  }
}

// Guards what shapeSample relies on: it takes the loop's pitch from keys[0], so the list must not
// be empty.
void checkRecipe(const SampleRecipe& recipe) {
  if (recipe.keys.empty()) {
    throw SourceError(recipe.line, "sample " + recipe.name + " strikes no keys (keys=...)");
  }
  // The seam is blended from sound that lies before the loop, so room must be left there. With
  // length_ms=500 and crossfade_ms=40, loop_ms=400 needs 480 and passes, but 450 needs 530 and is
  // refused.
  if (recipe.loopMs > 0.0 && recipe.loopMs + 2 * recipe.crossfadeMs > recipe.lengthMs) {
    throw SourceError(recipe.line,
                      "sample " + recipe.name + ": the loop and twice its crossfade must fit in length_ms");
  }
}

}  // namespace

SampleRecipeBook parseSampleRecipes(std::string_view text) {
  SampleRecipeBook book;
  int lineNumber = 0;
  for (std::string_view line : splitLines(text)) {
    ++lineNumber;
    const std::size_t hash = line.find('#');
    // Without a '#', hash is npos and substr keeps the whole line.
    line = line.substr(0, hash);
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) {
      continue;
    }
    std::size_t first = 0;
    // front() is valid here because a line with words is not empty.
    if (line.front() != ' ' && line.front() != '\t') {
      if (words[0] == "soundfont" && words.size() == 2) {
        book.soundFont = std::string(words[1]);
        continue;
      }
      if (words[0] != "sample" || words.size() < 2) {
        throw SourceError(lineNumber, "write: soundfont FILE, or sample NAME key=value ...");
      }
      SampleRecipe recipe;
      recipe.name = std::string(words[1]);
      recipe.line = lineNumber;
      for (const SampleRecipe& other : book.samples) {
        if (other.name == recipe.name) {
          throw SourceError(lineNumber, "sample " + recipe.name + " is defined twice");
        }
      }
      // Stored before its parameters are read, because the loop below writes to samples.back(), as
      // it does for indented lines.
      book.samples.push_back(recipe);
      first = 2;
    } else if (book.samples.empty()) {
      throw SourceError(lineNumber, "an indented line must follow a sample");
    }
    for (std::size_t i = first; i < words.size(); ++i) {
      // Splits at the first '=', so a later one would belong to the value.
      const std::size_t equals = words[i].find('=');
      try {
        if (equals == std::string_view::npos) {
          throw std::invalid_argument("'" + std::string(words[i]) + "' is not key=value");
        }
        setParameter(book.samples.back(), words[i].substr(0, equals), words[i].substr(equals + 1));
      } catch (const std::invalid_argument& error) {
        // Names the line of the faulty word, which for an indented line is not the one kept in
        // recipe.line.
        throw SourceError(lineNumber, "sample " + book.samples.back().name + ": " + error.what());
      }
    }
  }
  if (book.soundFont.empty()) {
    throw SourceError(0, "the recipe names no soundfont");
  }
  for (const SampleRecipe& recipe : book.samples) {
    checkRecipe(recipe);
  }
  return book;
}

}  // namespace quill::tools

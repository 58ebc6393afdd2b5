/*
 * Turns the text of a song file into a SongSource, checking the writing but not whether names
 * refer to something. The text is walked line by line: a line starting in the first column opens a
 * statement, and an indented one extends the statement above it. Which statement is open is
 * remembered between lines, and continuation lines add to the last instrument, track or pattern,
 * so the order of lines matters. Free helpers take single words apart by their markers (`*`, `:`,
 * `@`, `+`, `-`), and the first mistake ends the parse with a SourceError carrying its line
 * number.
 */
#include "modcompose/SongText.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "core/SourceError.h"
#include "modcompose/NoteNames.h"

namespace quill::tools {

namespace {

// The same limit holds for cells, track references and orders, since all three go through
// splitRepeat.
constexpr int kMaxRepeat = 128;
constexpr int kMaxTransposeSemitones = 35;
// The message in titleOf spells this number out, so change both together.
constexpr std::size_t kTitleLength = 20;

// The kind of statement an indented line would extend. None stands for the start of the file and
// for statements that fit on one line, such as title or speed.
enum class Statement { None, Instrument, Track, Pattern, Order };

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The rule for every name in the file. It leaves out '-', '+', '*', ':', '@' and '.', which lets
// the parsers below split words at those characters without cutting a name in two. The casts are
// needed because the cctype functions are undefined for negative char values.
bool isIdentifier(std::string_view text) {
  if (text.empty() || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
    return false;
  }
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
      return false;
    }
  }
  return true;
}

// A comment starts at a '#' that begins a word, so "C#2" stays a note.
std::string_view withoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) {
      line = line.substr(0, i);
      break;
    }
  }
  // Dropping '\r' lets files with CRLF line ends parse, as isBlank does not count it. Leading
  // blanks must stay: parse tells a continuation line by them.
  while (!line.empty() && (isBlank(line.back()) || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The words are views into the caller's text, so they are valid only as long as that text is.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) {
      ++i;
    }
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) {
      ++i;
    }
    if (i > start) {
      words.push_back(line.substr(start, i - start));
    }
  }
  return words;
}

int parseInteger(std::string_view text, int min, int max, int line, const std::string& what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so the end check is what refuses "12x".
  // Empty text, a leading '+' and values too big for int are refused as well.
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw SourceError(line, what + " must be a whole number " + std::to_string(min) + ".." + std::to_string(max) +
                                ", not '" + std::string(text) + "'");
  }
  return value;
}

std::string checkedName(std::string_view text, int line, const std::string& what) {
  if (!isIdentifier(text)) {
    throw SourceError(
        line, "'" + std::string(text) + "' is not a usable " + what + " name (a letter, then letters, digits or _)");
  }
  return std::string(text);
}

// Splits "body*N" into body and N (1 without a star).
std::string_view splitRepeat(std::string_view word, int line, int& repeat) {
  repeat = 1;
  // The repeat comes off before anything else is read, so in "A-2:C20*4" it covers the note with
  // its effect. Of several stars only the last counts, and the rest stays in the body.
  const std::size_t star = word.rfind('*');
  if (star == std::string_view::npos) {
    return word;
  }
  repeat = parseInteger(word.substr(star + 1), 1, kMaxRepeat, line, "the repeat count in '" + std::string(word) + "'");
  return word.substr(0, star);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// "C20", "037", "A02": an effect digit and its parameter byte, limited to the effects the
// composer writes.
void parseEffect(std::string_view text, int line, CellSource& cell) {
  const std::string quoted = "effect '" + std::string(text) + "'";
  // The length is tested first, which keeps the indexing of the other tests inside the text.
  if (text.size() != 3 || hexDigit(text[0]) < 0 || hexDigit(text[1]) < 0 || hexDigit(text[2]) < 0) {
    throw SourceError(line, quoted + " is not three hex digits like C20 or 037");
  }
  const int effect = hexDigit(text[0]);
  const int high = hexDigit(text[1]);
  const int low = hexDigit(text[2]);
  const int param = high * 16 + low;
  switch (effect) {
    case 0x0:  // arpeggio
    case 0x4:  // vibrato
    case 0xB:  // jump to order, checked against the order list later
      break;
    case 0xA:
      // The high digit slides up and the low one down, so A20 and A02 pass and A22 does not.
      if (high != 0 && low != 0) {
        throw SourceError(line, quoted + " slides the volume up and down at once");
      }
      break;
    case 0xC:
      // The parameter is hexadecimal: C40 is 64 and passes, C41 is 65 and is refused.
      if (param > 64) {
        throw SourceError(line, quoted + " is louder than the highest volume C40");
      }
      break;
    case 0xD:
      // The two digits are read as decimal for this check only. D63 counts as row 63 here, but the
      // byte stored below is 6 * 16 + 3 = 99, so a reader of effectParam has to decode it digit by
      // digit.
      if (high > 9 || low > 9 || high * 10 + low >= kModRowsPerPattern) {
        throw SourceError(line, quoted + " breaks to a row other than D00..D63 (decimal)");
      }
      break;
    case 0xF:
      if (param == 0) {
        throw SourceError(line, quoted + " would stop the song");
      }
      break;
    default:
      throw SourceError(line, quoted +
                                  " is not one the composer writes (0xy arpeggio, "
                                  "4xy vibrato, Axy volume slide, Bxx jump, Cxx volume, "
                                  "Dxx break, Fxx speed or tempo)");
  }
  // Written only once all checks have passed. Effect "000" gives 0 and 0, the same as a cell
  // without an effect.
  cell.effect = effect;
  cell.effectParam = param;
}

// Takes the effect off first, then reads what is left as an empty row, an instrument's name or a
// note, in that order.
CellSource parseCell(std::string_view word, int line) {
  CellSource cell;
  cell.line = line;
  std::string_view head = word;
  const std::size_t colon = word.find(':');
  if (colon != std::string_view::npos) {
    head = word.substr(0, colon);
    parseEffect(word.substr(colon + 1), line, cell);
  }
  if (head == ".") {
    return cell;
  }
  if (head.empty()) {
    throw SourceError(line, "'" + std::string(word) + "' has no note: write . before the effect");
  }
  // Names are tried before notes. A note such as "A-2" or "C#2" holds a character no name may
  // have, but "A2" is taken as an instrument.
  if (isIdentifier(head)) {
    cell.instrument = std::string(head);
    return cell;
  }
  const std::size_t at = head.find('@');
  const std::string_view note = head.substr(0, at);
  // The note reader knows no line numbers, so its error is thrown again with one.
  try {
    cell.noteIndex = noteIndexOfName(note);
  } catch (const std::invalid_argument& error) {
    throw SourceError(line, error.what());
  }
  // "A-2@" fails here, because checkedName refuses an empty name.
  if (at != std::string_view::npos) {
    cell.instrument = checkedName(head.substr(at + 1), line, "instrument");
  }
  return cell;
}

// Peels the word from the right: "lead-2:C30*4" gives repeat 4, then volume 48 (hex 30), then
// transposition -2, and leaves the track "lead".
TrackReference parseTrackReference(std::string_view word, int line) {
  TrackReference reference;
  std::string_view body = splitRepeat(word, line, reference.repeat);
  const std::size_t colon = body.find(':');
  if (colon != std::string_view::npos) {
    // A scratch cell, used to borrow parseEffect's syntax and 0..64 volume checks; only its
    // parameter is kept.
    CellSource volume;
    parseEffect(body.substr(colon + 1), line, volume);
    if (volume.effect != 0xC) {
      throw SourceError(line, "'" + std::string(word) + "': a track takes only a volume, like :C30");
    }
    reference.volume = volume.effectParam;
    body = body.substr(0, colon);
  }
  if (body == ".") {
    reference.track = ".";
    return reference;
  }
  // The amount must be 1..35 after the sign, so "+0" and "+-2" are refused.
  const std::size_t sign = body.find_first_of("+-");
  if (sign != std::string_view::npos) {
    const std::string_view amount = body.substr(sign + 1);
    const int semitones =
        parseInteger(amount, 1, kMaxTransposeSemitones, line, "the transposition in '" + std::string(word) + "'");
    reference.transposeSemitones = body[sign] == '-' ? -semitones : semitones;
    body = body.substr(0, sign);
  }
  reference.track = checkedName(body, line, "track");
  return reference;
}

// Works on the whole line rather than its words, so that runs of spaces inside the title survive.
// The line must begin with the keyword; "title" alone gives an empty title.
std::string titleOf(std::string_view line, int lineNumber) {
  std::string_view rest = line.substr(std::string_view("title").size());
  while (!rest.empty() && isBlank(rest.front())) {
    rest.remove_prefix(1);
  }
  if (rest.size() > kTitleLength) {
    throw SourceError(lineNumber,
                      "the title has " + std::to_string(rest.size()) + " characters; a module title holds 20");
  }
  for (const char c : rest) {
    // Bytes above 0x7F are caught whether char is signed (they are negative) or unsigned (they
    // exceed 0x7E).
    if (c < 0x20 || c > 0x7E) {
      throw SourceError(lineNumber, "the title may only hold printable ASCII characters");
    }
  }
  return std::string(rest);
}

// Good for one parse only, as parse moves the result out of the member.
class SongParser {
 public:
  SongSource parse(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view rawLine = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      ++lineNumber;
      const std::string_view line = withoutComment(rawLine);
      const std::vector<std::string_view> words = wordsOf(line);
      // Empty and comment lines are counted but leave the open statement alone, so a track's rows
      // may have gaps between them.
      if (words.empty()) {
        continue;
      }
      if (isBlank(line.front())) {
        continueStatement(words, lineNumber);
      } else {
        startStatement(line, words, lineNumber);
      }
    }
    return std::move(song_);
  }

 private:
  void startStatement(std::string_view line, const std::vector<std::string_view>& words, int lineNumber) {
    const std::string_view keyword = words[0];
    // Cleared first, so an indented line after a one-line statement is refused instead of landing
    // in an earlier track or pattern.
    statement_ = Statement::None;
    if (keyword == "title") {
      // A later title, speed, tempo or channels line replaces the earlier values, whereas
      // instruments, tracks, patterns and orders are appended.
      song_.title = titleOf(line, lineNumber);
    } else if (keyword == "speed" || keyword == "tempo") {
      expectWordCount(words, 2, lineNumber, std::string(keyword) + " takes one number");
      if (keyword == "speed") {
        // These ranges match those of the Fxx effect: 01..1F for speed, 20..FF for tempo.
        song_.speed = parseInteger(words[1], 1, 31, lineNumber, "speed");
      } else {
        song_.tempo = parseInteger(words[1], 32, 255, lineNumber, "tempo");
      }
    } else if (keyword == "channels") {
      expectWordCount(words, kModChannels + 1, lineNumber, "channels takes four names");
      for (std::size_t i = 0; i < kModChannels; ++i) {
        song_.channelNames[i] = checkedName(words[i + 1], lineNumber, "channel");
        for (std::size_t j = 0; j < i; ++j) {
          if (song_.channelNames[j] == song_.channelNames[i]) {
            throw SourceError(lineNumber, "channel " + song_.channelNames[i] + " is named twice");
          }
        }
      }
    } else if (keyword == "instrument") {
      startInstrument(words, lineNumber);
    } else if (keyword == "track") {
      if (words.size() < 2 || words.size() > 3) {
        throw SourceError(lineNumber, "write: track NAME [INSTRUMENT], its rows on the lines below");
      }
      TrackSource track;
      track.name = checkedName(words[1], lineNumber, "track");
      if (words.size() == 3) {
        track.instrument = checkedName(words[2], lineNumber, "instrument");
      }
      track.line = lineNumber;
      song_.tracks.push_back(std::move(track));
      statement_ = Statement::Track;
    } else if (keyword == "pattern") {
      expectWordCount(words, 2, lineNumber, "write: pattern NAME, its channels on the lines below");
      PatternSource pattern;
      pattern.name = checkedName(words[1], lineNumber, "pattern");
      pattern.line = lineNumber;
      song_.patterns.push_back(std::move(pattern));
      statement_ = Statement::Pattern;
    } else if (keyword == "order") {
      // Orders may follow on the same line, on indented lines or both.
      statement_ = Statement::Order;
      addOrders(words, 1, lineNumber);
    } else {
      throw SourceError(lineNumber, "'" + std::string(keyword) +
                                        "' is not a statement (title, speed, tempo, channels, "
                                        "instrument, track, pattern, order)");
    }
  }

  // The handlers for instrument, track and pattern use back() on their vector. That is valid
  // because startStatement and startInstrument set the state only after adding an element.
  void continueStatement(const std::vector<std::string_view>& words, int lineNumber) {
    switch (statement_) {
      case Statement::Instrument: addParameters(words, 0, lineNumber); return;
      case Statement::Track: addCells(words, lineNumber); return;
      case Statement::Pattern: addChannel(words, lineNumber); return;
      case Statement::Order: addOrders(words, 0, lineNumber); return;
      case Statement::None: break;
    }
    throw SourceError(lineNumber, "an indented line must follow an instrument, track, pattern or order");
  }

  static void expectWordCount(const std::vector<std::string_view>& words, std::size_t count, int lineNumber,
                              const std::string& what) {
    if (words.size() != count) {
      throw SourceError(lineNumber, what);
    }
  }

  void startInstrument(const std::vector<std::string_view>& words, int lineNumber) {
    if (words.size() < 3) {
      throw SourceError(lineNumber, "write: instrument NAME FILE.wav key=value ...");
    }
    InstrumentSource instrument;
    instrument.name = checkedName(words[1], lineNumber, "instrument");
    instrument.file = std::string(words[2]);
    instrument.line = lineNumber;
    // Must come before addParameters, which writes to the last instrument in the list.
    song_.instruments.push_back(std::move(instrument));
    statement_ = Statement::Instrument;
    addParameters(words, 3, lineNumber);
  }

  // Splits at the first '=', so "a=b=c" gives the value "b=c". Each parameter keeps its own line,
  // which may lie below the instrument's.
  void addParameters(const std::vector<std::string_view>& words, std::size_t first, int lineNumber) {
    for (std::size_t i = first; i < words.size(); ++i) {
      const std::size_t equals = words[i].find('=');
      if (equals == std::string_view::npos || equals == 0 || equals + 1 == words[i].size()) {
        throw SourceError(lineNumber, "'" + std::string(words[i]) + "' is not key=value");
      }
      song_.instruments.back().parameters.push_back(
          {std::string(words[i].substr(0, equals)), std::string(words[i].substr(equals + 1)), lineNumber});
    }
  }

  void addCells(const std::vector<std::string_view>& words, int lineNumber) {
    std::vector<CellSource>& cells = song_.tracks.back().cells;
    for (const std::string_view word : words) {
      // Only a bar standing as its own word is skipped.
      if (word == "|") {  // a bar or beat line for the reader
        continue;
      }
      int repeat = 1;
      const CellSource cell = parseCell(splitRepeat(word, lineNumber, repeat), lineNumber);
      // Repeats are written out, so "A-2*4" becomes four equal cells with the same line number,
      // and one cell stays one row.
      cells.insert(cells.end(), static_cast<std::size_t>(repeat), cell);
    }
  }

  // The first word names the channel and the rest are its tracks in playing order; a name alone
  // gives a channel without tracks.
  void addChannel(const std::vector<std::string_view>& words, int lineNumber) {
    ChannelSource channel;
    channel.channel = checkedName(words[0], lineNumber, "channel");
    channel.line = lineNumber;
    for (std::size_t i = 1; i < words.size(); ++i) {
      channel.tracks.push_back(parseTrackReference(words[i], lineNumber));
    }
    song_.patterns.back().channels.push_back(std::move(channel));
  }

  // `first` skips the keyword: 1 on the order line itself, 0 on an indented line.
  void addOrders(const std::vector<std::string_view>& words, std::size_t first, int lineNumber) {
    for (std::size_t i = first; i < words.size(); ++i) {
      int repeat = 1;
      const std::string_view name = splitRepeat(words[i], lineNumber, repeat);
      const OrderSource entry{checkedName(name, lineNumber, "pattern"), lineNumber};
      // Repeated orders are written out here, unlike track references, which keep their count.
      song_.orders.insert(song_.orders.end(), static_cast<std::size_t>(repeat), entry);
    }
  }

  SongSource song_;
  Statement statement_ = Statement::None;
};

}  // namespace

// Names and values are copied into strings, so the result may outlive the text.
SongSource parseSongText(std::string_view text) { return SongParser().parse(text); }

}  // namespace quill::tools

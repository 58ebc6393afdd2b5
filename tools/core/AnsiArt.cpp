/*
 * Turns the bytes of a PC text-art file into rows of character cells with colour attributes.
 * parseAnsiArt has artBody cut off what follows the art, then an AnsiReader walks the rest byte by
 * byte. Escape codes change the pen or move the column, line feeds end rows, and ordinary bytes
 * become cells in the pen's current colours. The reader's methods share the position, the open row
 * and the pen, which carries over from row to row. The first thing not allowed throws, so a caller
 * gets the whole art or none of it.
 */
#include "core/AnsiArt.h"

#include <array>
#include <string>
#include <vector>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

constexpr char kEscape = 0x1B;
constexpr char kEndOfFile = 0x1A;  // DOS end-of-text mark; SAUCE follows it
constexpr std::size_t kSauceRecordBytes = 128;
constexpr std::size_t kSauceCommentCountOffset = 104;
constexpr std::size_t kSauceCommentLineBytes = 64;
constexpr std::size_t kSauceCommentHeaderBytes = 5;  // "COMNT"

// Cuts a SAUCE record (and its comment block) off the end, then the text at the first
// end-of-file mark.
std::string_view artBody(std::string_view bytes) {
  // The size is tested first, since the subtraction would wrap round for a file shorter than the
  // record.
  if (bytes.size() >= kSauceRecordBytes && bytes.substr(bytes.size() - kSauceRecordBytes, 7) == "SAUCE00") {
    const std::size_t recordStart = bytes.size() - kSauceRecordBytes;
    // Through an unsigned byte, so that a count above 127 does not turn negative where char is
    // signed.
    const auto comments = static_cast<std::uint8_t>(bytes[recordStart + kSauceCommentCountOffset]);
    std::size_t end = recordStart;
    const std::size_t commentBytes = kSauceCommentHeaderBytes + comments * kSauceCommentLineBytes;
    // The block is cut only if it fits in front of the record and starts with its header;
    // otherwise just the record goes. With 2 comment lines it takes 5 + 2 * 64 = 133 bytes.
    if (comments > 0 && commentBytes <= end && bytes.substr(end - commentBytes, kSauceCommentHeaderBytes) == "COMNT") {
      end -= commentBytes;
    }
    bytes = bytes.substr(0, end);
  }
  // Applies to files without a SAUCE record too: the art ends at the first mark wherever it
  // stands.
  const std::size_t eof = bytes.find(kEndOfFile);
  return eof == std::string_view::npos ? bytes : bytes.substr(0, eof);
}

struct Pen {
  int foreground = 7;  // PC colour 0..7; bold adds 8
  int background = 0;
  bool bold = false;
  bool blink = false;

  // Packs the text-mode attribute byte: blink in bit 7, background in bits 4 to 6, bold in bit 3,
  // foreground in bits 0 to 2. Bold red (ESC[1;31m) is 4 | 8 = 0x0C.
  std::uint8_t attribute() const {
    return static_cast<std::uint8_t>((blink ? 0x80 : 0) | (background << 4) | foreground | (bold ? 8 : 0));
  }
};

// Good for one read: read() moves the finished art out of the object.
class AnsiReader {
 public:
  explicit AnsiReader(std::string_view body) : body_(body) {}

  TextArt read() {
    while (at_ < body_.size()) {
      const char byte = body_[at_++];
      if (byte == kEscape) {
        readEscape();
      } else if (byte == '\r') {
        // The line feed is only looked at here; the next turn of the loop takes it and ends the
        // row.
        if (at_ >= body_.size() || body_[at_] != '\n') {
          fail("carriage return without line feed (it would overwrite the row)");
        }
      } else if (byte == '\n') {
        endRow();
      } else if (byte == '\t') {
        fail("tab character: its width is not defined in ANSI art; use spaces");
      } else {
        put(static_cast<std::uint8_t>(byte));
      }
    }
    // A last row without a line end still has to be closed. After a final line feed the column is
    // 0, so no extra empty row appears.
    if (column_ > 0) {
      endRow();
    }
    return std::move(art_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw SourceError(rowNumber(), what); }

  // An open row is already in the list, a row not yet begun is not. With 2 finished rows this
  // gives 3 both before and after the first cell of the third.
  int rowNumber() const { return static_cast<int>(art_.rows.size()) + (rowOpen_ ? 0 : 1); }

  // Rows are created at first use, so a line end at the end of the file leaves no row behind it.
  ArtRow& currentRow() {
    if (!rowOpen_) {
      art_.rows.emplace_back();
      rowOpen_ = true;
    }
    return art_.rows.back();
  }

  void endRow() {
    // Opens the row if nothing has, so that a blank line counts as a row.
    currentRow();
    rowOpen_ = false;
    column_ = 0;
  }

  void put(std::uint8_t character) {
    // Nothing wraps: a full row may only be followed by a line end, and one more character is a
    // fault.
    if (column_ >= kScreenColumns) {
      fail("row is wider than " + std::to_string(kScreenColumns) + " columns");
    }
    currentRow()[column_] = ArtCell{character, pen_.attribute(), true};
    ++column_;
  }

  // Collects the numbers up to the first byte that is neither digit nor ';', which is the command.
  // "1;31m" gives {1, 31}, a number left out counts as 0, so ";m" gives {0, 0}, and "m" alone
  // gives an empty list.
  void readEscape() {
    if (at_ >= body_.size() || body_[at_] != '[') {
      fail("escape without '[': only ESC[...m and ESC[nC are supported");
    }
    ++at_;
    std::vector<int> parameters;
    std::string digits;
    bool any = false;
    while (at_ < body_.size()) {
      const char c = body_[at_++];
      if (c >= '0' && c <= '9') {
        digits += c;
        any = true;
      } else if (c == ';') {
        parameters.push_back(digits.empty() ? 0 : std::stoi(digits));
        digits.clear();
        any = true;
      } else {
        if (any) {
          parameters.push_back(digits.empty() ? 0 : std::stoi(digits));
        }
        finishEscape(c, parameters);
        return;
      }
      // Tested after each byte, so stoi never gets more than four digits and cannot overflow.
      if (digits.size() > 4) {
        fail("escape code parameter too long");
      }
    }
    fail("escape code cut off at the end of the file");
  }

  void finishEscape(char command, const std::vector<int>& parameters) {
    if (command == 'm') {
      // ESC[m without parameters means the same as ESC[0m.
      if (parameters.empty()) {
        applySgr(0);
      }
      for (int parameter : parameters) {
        applySgr(parameter);
      }
    } else if (command == 'C') {
      if (parameters.size() > 1) {
        fail("cursor forward takes one count");
      }
      // A count that is missing or 0 moves by one column, as terminals do.
      const int count = parameters.empty() || parameters[0] == 0 ? 1 : parameters[0];
      if (column_ + count > kScreenColumns) {
        fail("cursor forward goes past column " + std::to_string(kScreenColumns));
      }
      // The row must exist even if only a gap is written to it. The skipped cells stay as the new
      // row made them and do not take the pen's colours.
      currentRow();
      column_ += count;
    } else {
      fail(std::string("unsupported escape code ESC[...") + command + ": only ESC[...m and ESC[nC are supported");
    }
  }

  void applySgr(int parameter) {
    if (parameter == 0) {
      // Reset also clears bold and blink, while 39 and 49 below restore one colour and leave the
      // rest.
      pen_ = Pen{};
    } else if (parameter == 1) {
      pen_.bold = true;
    } else if (parameter == 5) {
      pen_.blink = true;
    } else if (parameter == 22) {
      pen_.bold = false;
    } else if (parameter == 25) {
      pen_.blink = false;
    } else if (parameter >= 30 && parameter <= 37) {
      pen_.foreground = pcColourOfAnsi(parameter - 30);
    } else if (parameter == 39) {
      pen_.foreground = Pen{}.foreground;
    } else if (parameter >= 40 && parameter <= 47) {
      pen_.background = pcColourOfAnsi(parameter - 40);
    } else if (parameter == 49) {
      pen_.background = Pen{}.background;
    } else {
      fail("unsupported SGR parameter " + std::to_string(parameter) +
           " (supported: 0, 1, 5, 22, 25, 30..37, 39, 40..47, 49)");
    }
  }

  std::string_view body_;
  std::size_t at_ = 0;
  TextArt art_;
  bool rowOpen_ = false;
  int column_ = 0;
  Pen pen_;
};

}  // namespace

int pcColourOfAnsi(int ansiColour) {
  // ANSI: black red green yellow blue magenta cyan white.
  constexpr std::array<int, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
  // The mask keeps the index inside the table for any argument; ANSI 1 (red) becomes PC 4.
  return kPcColour[static_cast<std::size_t>(ansiColour & 7)];
}

TextArt parseAnsiArt(std::string_view fileBytes) { return AnsiReader(artBody(fileBytes)).read(); }

}  // namespace quill::tools

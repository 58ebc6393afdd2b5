/*
 * Compares a crunched stream with its manifest and its art and returns the problems as a list, so
 * one run can show several faults. Checker decodes the stream once on construction; the checks
 * then share that result, the raw bytes and the problem list. Some checks look at bytes and
 * counts, the others at the decoded screen row by row. Problems appear in the order the checks
 * run, and an empty list means that none was found.
 */
#include "core/ScreenChecks.h"

#include <algorithm>
#include <cstdio>

#include "core/CrunchCodes.h"
#include "core/CrunchDecoder.h"

namespace quill::tools {
namespace {

std::string hexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

std::string describeCell(const ArtCell& cell) {
  if (!cell.written) {
    return "nothing";
  }
  return "character " + hexByte(cell.character) + " in attribute " + hexByte(cell.attribute);
}

// A row past the end reads as unwritten cells, so screens of different heights can be compared
// without special cases. The fallback is static because a reference to it is returned. The column
// is not checked: callers keep it below kScreenColumns.
const ArtCell& cellAt(const TextArt& screen, std::size_t row, std::size_t column) {
  static const ArtCell kUnwritten{};
  return row < screen.rows.size() ? screen.rows[row][column] : kUnwritten;
}

bool rowReceivesCells(const TextArt& screen, std::size_t row) {
  if (row >= screen.rows.size()) {
    return false;
  }
  for (const ArtCell& cell : screen.rows[row]) {
    // Goes by the written flag and not by the character, so a row holding only written spaces
    // still counts as receiving cells.
    if (cell.written) {
      return true;
    }
  }
  return false;
}

// Keeps references to its three inputs, which must outlive it. It is meant for a single run, since
// run() moves the problem list out.
class Checker {
 public:
  Checker(const ScreenManifest& manifest, const TextArt& art, const std::vector<std::uint8_t>& stream)
      : manifest_(manifest), art_(art), stream_(stream), decoded_(decodeCrunched(stream)) {}

  std::vector<ScreenProblem> run() {
    checkOpening();
    checkLength();
    checkStructure();
    checkRows();
    checkFirstVisible();
    checkDecodedEqualsArt();
    return std::move(problems_);
  }

 private:
  void report(int row, std::string message) { problems_.push_back({row, std::move(message)}); }

  void checkOpening() {
    // The size test comes first, so a stream of one byte or none is reported without reading past
    // its end.
    if (stream_.size() < 2 || stream_[0] > crunch::kLastForeground || stream_[1] != crunch::kFirstBackground) {
      report(0, "the stream must open with a foreground code (0..15) and code 16 (black background)");
    }
    const auto& prefix = manifest_.startsWith;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (i >= stream_.size() || stream_[i] != prefix[i]) {
        report(0, "byte " + std::to_string(i) + " of the stream is " +
                      (i < stream_.size() ? std::to_string(stream_[i]) : std::string("missing")) +
                      ", the manifest wants " + std::to_string(prefix[i]));
        // One inserted or lost byte shifts all that follow, so only the first difference is
        // reported.
        return;
      }
    }
  }

  void checkLength() {
    // This limit holds whatever the manifest says; the two checks below apply only when the
    // manifest gives a value.
    if (stream_.size() > 65535) {
      report(0, "the stream is " + std::to_string(stream_.size()) + " bytes; its length must fit 16 bits");
    }
    if (manifest_.lengthBytes && static_cast<int>(stream_.size()) != *manifest_.lengthBytes) {
      report(0, "the stream is " + std::to_string(stream_.size()) + " bytes; the manifest wants " +
                    std::to_string(*manifest_.lengthBytes));
    }
    if (manifest_.newLineCount && decoded_.newLineCount != *manifest_.newLineCount) {
      report(0, "the stream has " + std::to_string(decoded_.newLineCount) + " new-line codes; the manifest wants " +
                    std::to_string(*manifest_.newLineCount));
    }
  }

  void checkStructure() {
    if (decoded_.cutShortOffset) {
      report(0, "the stream ends inside the run code at byte " + std::to_string(*decoded_.cutShortOffset));
    }
    for (std::size_t offset : decoded_.noOpOffsets) {
      // The offsets come from decoding this same stream, so they index it directly.
      report(0, "no-op code " + std::to_string(stream_[offset]) + " at byte " + std::to_string(offset));
    }
    for (std::size_t line = 0; line < decoded_.cellsPerLine.size(); ++line) {
      if (decoded_.cellsPerLine[line] > kScreenColumns) {
        report(static_cast<int>(line) + 1,
               "line runs to " + std::to_string(decoded_.cellsPerLine[line]) + " cells; at most 80 fit a row");
      }
    }
  }

  void checkRows() {
    if (!manifest_.rowsWithCells) {
      return;
    }
    const RowRange range = *manifest_.rowsWithCells;
    // Goes on to the range's last row even if the decoded screen is shorter. With rows 3..19 and a
    // screen of 10 rows, row 19 is still visited and reported as empty.
    const std::size_t rowCount = std::max(decoded_.screen.rows.size(), static_cast<std::size_t>(range.last));
    for (std::size_t row = 0; row < rowCount; ++row) {
      const int rowNumber = static_cast<int>(row) + 1;
      const bool inside = rowNumber >= range.first && rowNumber <= range.last;
      const bool receives = rowReceivesCells(decoded_.screen, row);
      const std::string rangeText = std::to_string(range.first) + ".." + std::to_string(range.last);
      if (receives && !inside) {
        // Rows strictly inside the range may stay empty; only its two ends must receive cells. For
        // 3..19, an empty row 10 passes, an empty row 3 is reported, and so is a cell in row 20.
        report(rowNumber, "row receives cells, but only rows " + rangeText + " may");
      } else if (!receives && (rowNumber == range.first || rowNumber == range.last)) {
        report(rowNumber, "row receives no cells, but rows " + rangeText + " must reach from it");
      }
    }
  }

  void checkFirstVisible() {
    for (const FirstVisible& want : manifest_.firstVisible) {
      // Manifest positions count from 1 and cells from 0. The manifest parser admits no row or
      // column below 1, so neither subtraction can wrap around.
      const auto row = static_cast<std::size_t>(want.row - 1);
      for (int column = 1; column < want.column; ++column) {
        if (!looksCleared(cellAt(decoded_.screen, row, static_cast<std::size_t>(column - 1)))) {
          report(want.row, "column " + std::to_string(column) + " is not blank; columns 1.." +
                               std::to_string(want.column - 1) + " must be");
          // One message per entry is enough for the columns before; the wanted column itself is
          // still checked below.
          break;
        }
      }
      if (looksCleared(cellAt(decoded_.screen, row, static_cast<std::size_t>(want.column - 1)))) {
        report(want.row,
               "column " + std::to_string(want.column) + " is blank; the first visible character must stand there");
      }
    }
  }

  void checkDecodedEqualsArt() {
    // Takes the taller of the two, so rows that only the art or only the stream has are compared
    // against unwritten cells.
    const std::size_t rowCount = std::max(decoded_.screen.rows.size(), art_.rows.size());
    for (std::size_t row = 0; row < rowCount; ++row) {
      for (std::size_t column = 0; column < static_cast<std::size_t>(kScreenColumns); ++column) {
        const ArtCell& fromArt = cellAt(art_, row, column);
        const ArtCell& decoded = cellAt(decoded_.screen, row, column);
        if (!looksSame(fromArt, decoded)) {
          report(static_cast<int>(row) + 1, "column " + std::to_string(column + 1) + ": the art has " +
                                                describeCell(fromArt) + ", the stream decodes to " +
                                                describeCell(decoded));
          // Reports the first differing column only, as one wrong run could otherwise fill the
          // list with the rest of the row.
          break;
        }
      }
    }
  }

  const ScreenManifest& manifest_;
  const TextArt& art_;
  const std::vector<std::uint8_t>& stream_;
  DecodedStream decoded_;
  std::vector<ScreenProblem> problems_;
};

}  // namespace

std::vector<ScreenProblem> checkCrunchedScreen(const ScreenManifest& manifest, const TextArt& art,
                                               const std::vector<std::uint8_t>& stream) {
  return Checker(manifest, art, stream).run();
}

}  // namespace quill::tools

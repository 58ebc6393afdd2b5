/*
 * Turns UTF-8 text into code page 437 bytes, one byte per character, and refuses lines that break
 * the caller's rules. packTextLines splits the file, pairs each line with the rule at the same
 * index and sends it through utf8LineToPc, which wraps convertUtf8Line and throws on its first
 * fault. convertUtf8Line itself gathers faults instead of throwing, so a caller can list every
 * problem in a line. Rules written as text become LineRule values through parseLineRule.
 */
#include "core/TextPack.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "host/Cp437.h"

namespace quill::tools {
namespace {

constexpr char32_t kTab = U'\t';

std::string codePointName(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// Decodes one UTF-8 sequence at `at`, advancing it; nothing for a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // The lead byte's prefix gives the number of continuation bytes; smallest is the lowest value
    // that needs that length, used below to refuse overlong forms.
    extra = 1, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  // at + extra is the index of the last byte needed, so a sequence cut off by the end of the line
  // stops before any read past it. On failure `at` stays put and the caller moves it.
  if (at + static_cast<std::size_t>(extra) >= text.size()) {
    return std::nullopt;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  at += static_cast<std::size_t>(extra) + 1;
  return value;
}

}  // namespace

std::vector<std::string_view> splitTextLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  return splitLines(text);
}

PcLine convertUtf8Line(std::string_view line, bool rejectTabs) {
  PcLine out;
  std::size_t at = 0;
  for (int column = 1; at < line.size(); ++column) {
    const std::optional<char32_t> codePoint = nextCodePoint(line, at);
    std::optional<std::uint8_t> code;
    std::string fault;
    if (!codePoint) {
      fault = "not valid UTF-8";
      // A failed decode leaves `at` unmoved, so step over the lead byte and its leftover
      // continuation bytes: E2 82 41 gives one fault and one '?', then 'A' is read as usual.
      ++at;  // resynchronise at the next lead byte
      while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
        ++at;
      }
    } else if (*codePoint == kTab) {
      code = '\t';
      if (rejectTabs) {
        fault = "tab character; this text takes spaces only";
      }
    } else if (*codePoint < 0x20 || *codePoint == 0x7F) {
      fault = "control character " + codePointName(*codePoint);
    } else if (!(code = unicodeToPc(*codePoint))) {
      fault = codePointName(*codePoint) + " has no PC character";
    }
    if (!fault.empty()) {
      out.faults.push_back(LineFault{column, std::move(fault)});
    }
    // Exactly one byte is added per pass, so pcBytes.size() equals the character count, which the
    // exactLength check relies on.
    out.pcBytes += static_cast<char>(code.value_or('?'));
  }
  return out;
}

std::string utf8LineToPc(std::string_view line, int lineNumber, bool rejectTabs) {
  PcLine converted = convertUtf8Line(line, rejectTabs);
  if (!converted.faults.empty()) {
    const LineFault& first = converted.faults.front();
    throw SourceError(lineNumber, "column " + std::to_string(first.column) + ": " + first.what);
  }
  return std::move(converted.pcBytes);
}

LineRule parseLineRule(std::string_view text) {
  LineRule rule;
  const std::size_t equals = text.find('=');
  // Without '=', equals is npos and substr takes the whole text; "title=12" gives symbol title and
  // exactLength 12.
  rule.symbol = std::string(text.substr(0, equals));
  if (rule.symbol.empty() || std::isdigit(static_cast<unsigned char>(rule.symbol[0]))) {
    throw std::invalid_argument("line rule '" + std::string(text) + "' needs a C++ name");
  }
  for (char c : rule.symbol) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
      throw std::invalid_argument("line rule '" + std::string(text) + "': bad name");
    }
  }
  if (equals != std::string_view::npos) {
    const std::string digits(text.substr(equals + 1));
    // Checked before std::stoi, which would accept a sign or leading spaces and ignore trailing
    // letters.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
      throw std::invalid_argument("line rule '" + std::string(text) + "': bad length");
    }
    rule.exactLength = std::stoi(digits);
  }
  return rule;
}

std::vector<PackedLine> packTextLines(std::string_view fileBytes, const TextPackRules& rules) {
  const std::vector<std::string_view> lines = splitTextLines(fileBytes);
  if (lines.size() != rules.lines.size()) {
    throw SourceError(0, "the file has " + std::to_string(lines.size()) + " lines; the build expects " +
                             std::to_string(rules.lines.size()));
  }
  std::vector<PackedLine> packed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    const LineRule& rule = rules.lines[i];
    std::string pcBytes = utf8LineToPc(lines[i], lineNumber, rules.rejectTabs);
    if (rules.rejectTrailingSpaces && !pcBytes.empty() && pcBytes.back() == ' ') {
      throw SourceError(lineNumber, "the line ends in a space, which an editor may silently drop");
    }
    if (rule.exactLength && static_cast<int>(pcBytes.size()) != *rule.exactLength) {
      throw SourceError(lineNumber, rule.symbol + " is " + std::to_string(pcBytes.size()) +
                                        " characters; it must be exactly " + std::to_string(*rule.exactLength));
    }
    packed.push_back(PackedLine{rule.symbol, std::string(lines[i]), std::move(pcBytes)});
  }
  return packed;
}

}  // namespace quill::tools

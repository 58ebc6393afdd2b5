// The reading checks of an article file: what a reader trips over at a page turn, and a tab's
// ring glyph run into the word after it.
//
// A page turn splits something when the last word of a page's last line does not end a
// clause (no . , ; : ! ? ) " or - after it) and
//   - it and the next page's first word both start with a capital: a name ("Halden's / Rest"),
//   - it is a number and the next page starts with a lower-case word: a number and its unit
//     ("over 600 / visitors"),
//   - it is a possessive ("programmer's / kit") or a word that opens a phrase and cannot end
//     one: an article, a preposition or a possessive determiner ("at the / offices").
#pragma once

#include <vector>

#include "core/ArticleText.h"
#include "core/SourceError.h"

namespace quill::tools {

// Every split at a page turn of the file, placed on the line that ends the earlier page.
std::vector<SourceError> pageTurnSplits(const ArticleText& text);

// Every tab not followed by a space, a tab or the line's end.
std::vector<SourceError> tabsRunIntoText(const ArticleText& text);

}  // namespace quill::tools

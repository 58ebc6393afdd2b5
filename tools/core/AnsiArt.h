// Reads ANSI art (.ans), the format of the PC text-art editors: CP437 bytes, one row per
// CR LF line, colours by SGR escape codes (ESC[...m), gaps by cursor forward (ESC[nC), and an
// optional SAUCE record at the end, which is ignored.
#pragma once

#include <string_view>

#include "core/TextArt.h"

namespace quill::tools {

// The art's rows: one per line end, plus a last line without one if it holds anything.
// Throws SourceError (with the art's line) for what the format does not allow here:
// unsupported escape codes, tabs, a lone CR, rows wider than 80 columns.
TextArt parseAnsiArt(std::string_view fileBytes);

// The PC colour (0..7) of an ANSI colour number (0..7): ANSI counts red, green, yellow before
// blue, the PC counts blue first.
int pcColourOfAnsi(int ansiColour);

}  // namespace quill::tools

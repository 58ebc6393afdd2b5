// The content as the build compiles it from the files in content/:
// constant tables, checked on the way.
#pragma once

#include <string_view>

#include "display/CrunchedScreen.h"

namespace quill::content {

// The title screen, crunched (content/title.ans).
extern const CrunchedScreen titleScreen;

// Welcome lines 1 and 2 of the start-up (content/welcome.txt), as PC bytes.
extern const std::string_view welcomeLine1;
extern const std::string_view welcomeLine2;

}  // namespace quill::content

// The keys of the page's keyboard events (KeyboardEvent.code, which names a
// position on a US keyboard) as keys of the emulated PC keyboard.
#pragma once

#include <optional>
#include <string_view>

#include "host/Host.h"

namespace quill {

// nullopt for codes a 101/102-key PC keyboard does not have (the OS keys,
// media keys and the like).
std::optional<PcKey> pcKeyFromCode(std::string_view code);

}  // namespace quill

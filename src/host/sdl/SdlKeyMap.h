// The keys of the host's keyboard (SDL2 scan codes, which name positions on a
// US keyboard) as keys of the emulated PC keyboard.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/Host.h"

namespace quill {

// nullopt for keys a 101/102-key PC keyboard does not have (the Windows
// keys, media keys and the like).
std::optional<PcKey> pcKeyFromSdl(SDL_Scancode scancode);

}  // namespace quill

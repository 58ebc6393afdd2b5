// Screenshots of the window: the screen as a snap shows it (the mouse
// pointer left out), saved as quill-NNNN.png in the screenshot folder,
// NNNN one past the highest number there. No file is ever replaced: a name
// taken in the meantime moves on to the next number.
//
// The screenshot folder is QUILL in the pictures folder, or, where there is
// no pictures folder, quill/screenshots in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share); never the bare home folder. It is
// made when missing. The pictures folder is the one `xdg-user-dir PICTURES`
// names, when that command is on PATH, answers within
// kFolderLookupTimeoutMs and names an existing folder other than the home
// folder itself (its answer where none is set up). The command itself reads
// user-dirs.dirs and XDG_PICTURES_DIR; that file is written by the same
// package's xdg-user-dirs-update, so without the command it is not read
// either. The command is run without a shell.
//
// On Windows it is the QUILL folder of the user's Pictures known folder, made
// at the first screenshot.
#pragma once

#include <cstdint>
#include <filesystem>

#include "host/VgaState.h"

namespace quill {

inline constexpr int kFolderLookupTimeoutMs = 1000;
inline constexpr const char* kWindowsPicturesSubfolder = "QUILL";

// Looked up again at each call: the folder may have been made or moved since.
std::filesystem::path screenshotFolder();

// Writes the screen as it shows at timeUs into the folder, made first when
// missing; returns the file.
// Throws std::runtime_error, its message for the user, when it cannot.
std::filesystem::path saveScreenshot(const std::filesystem::path& folder, const VgaState& screen, std::uint64_t timeUs);

}  // namespace quill

#pragma once

// Whole-file reads and crash-safe writes for the user's data folder.
//
// Kept free of the engine core so that tools and servers can use it without a world:
// failures are reported to the caller (a bool plus an optional one-line reason naming
// the path), and the caller decides how loudly to log them.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Reads the whole file into `out`. Returns false, with `out` cleared, when the file
// cannot be opened or read (missing, a folder, no permission ...).
bool ReadFile(const std::filesystem::path& path, std::string& out, std::string* error = nullptr);

// Replaces `path` with `data` so that a reader only ever sees the old or the new
// content, never a half-written file: the data goes to a temporary file beside the
// target, is flushed to disk and then renamed over the target. Missing parent folders
// are created. On any failure it returns false, the old file is left as it was and the
// temporary file is removed.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data,
                     std::string* error = nullptr);

// Turns any text (typically a user name) into a name that addresses a file directly
// inside a folder and nowhere else:
// - every '/', '\\' and NUL character becomes '_';
// - a name made only of dots ("." and ".." included) has each dot replaced by '_';
// - an empty name becomes "_".
// Dots inside a longer name ("a..b", ".hidden") are harmless once no separator is left,
// so they stay; every name without the characters above comes back unchanged.
std::string SafeFileName(std::string_view name);

}  // namespace engine

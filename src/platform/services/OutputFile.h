#pragma once
// Files the game writes besides the record (a screenshot, a recorded session, the
// analytics queue), written as the record is: a temporary file of its own beside the
// target, every write checked, synced, renamed over the target, the folder synced. A
// failure says why and leaves what was there before.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Result.h"

namespace hue {

// A path a program may write: an existing regular file (or a link to one) or a new name in
// an existing folder. A pipe, a device or a folder is refused before anything is played,
// so an output can never block or be lost.
Status CheckOutputPath(const std::filesystem::path& path);

// Flushes a folder's entries to disk (an empty path is the working folder); errno says why not.
bool SyncFolder(const std::filesystem::path& dir);

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view data);

// The whole of a regular file of at most `maxBytes`; nothing when there is no file. A pipe,
// a device or a folder is an error and is never waited on.
Result<std::optional<std::string>> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes);

}  // namespace hue

// Files of the player's data folder: whole-file reads with a size limit and writes that
// either replace a file completely or leave it as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hd {

// Writes a temporary file next to `path`, flushes it to disk and renames it over `path`.
// On failure the old file is untouched, the temporary file is gone and `error` says why.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error = nullptr);

// The whole regular file; a file larger than `maxBytes` is an error and is not read, and
// anything but a regular file (a FIFO, a device, a folder) is refused without waiting on it.
std::optional<std::vector<uint8_t>> ReadFileLimited(const std::string& path, std::size_t maxBytes,
                                                    std::string* error = nullptr);

// Anything at `path`, a dangling symbolic link included.
bool FileExists(const std::string& path);

// Removes every temporary file that WriteFileAtomically left behind in `folder` (a process killed
// mid-write), whatever its target, but not the temporary file of a write under way. Only names of
// the writer's own form are touched: other programs' files (SQLite's journals) stay.
void RemoveUnheldTemporaries(const std::string& folder);

// Renames `path` to `path + suffix`, e.g. to keep an unreadable file for later inspection.
bool MoveAside(const std::string& path, const std::string& suffix, std::string* error = nullptr);

// Copies `from` over `to` with the same guarantee as WriteFileAtomically.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* error = nullptr);

// The per-user folder for the game's data, without a trailing separator; "./data" when the
// platform offers none.
std::string DefaultDataFolder();

// Creates the folder and its parents as needed; true when it exists afterwards.
bool EnsureFolder(const std::string& path);

}  // namespace hd

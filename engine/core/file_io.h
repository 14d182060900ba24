#pragma once
// File helpers shared by everything that keeps the player's data.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to a temporary file in the same directory, flushes it to disk and renames it
// over `path`, then flushes the directory, so a crash or a full disk leaves either the old file or
// the new one, never a truncated one. Creates the directory if needed. The temporary file is
// named "<file name>.seedling-tmp-XXXXXX" (six letters or digits); a write that fails removes
// it, a killed one leaves it for removeStaleTemporaryFiles. Returns an error text naming the
// file and the reason, or empty on success. Safe to call from any thread.
std::string writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Whether `name` (a file name, no directory) has the form of writeFileAtomic's temporary files.
bool isTemporaryFileName(std::string_view name);
// Removes the temporary files that killed writes left in `dir` (not below it): regular files
// whose names have that form, nothing else (not links, not directories). Run at start, before
// any write into `dir` begins. Returns how many were removed; a missing `dir` removes none.
size_t removeStaleTemporaryFiles(const std::filesystem::path& dir);

// Reads a whole file; nullopt when it cannot be opened or is larger than `maxBytes`.
std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes = 256u << 20);

}  // namespace engine

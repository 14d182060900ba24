#pragma once
// File helpers shared by everything that keeps the player's data.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to a temporary file in the same directory, flushes it to disk and renames it
// over `path`, so a crash or a full disk leaves either the old file or the new one, never a
// truncated one. Creates the directory if needed. Returns an error text, or empty on success.
std::string writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Reads a whole file; nullopt when it cannot be opened or is larger than `maxBytes`.
std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes = 256u << 20);

}  // namespace engine

#include "engine/core/data_dir.h"

#include <cstdlib>

namespace engine {

std::filesystem::path resolveDataDirectory(const std::string& commandLineOverride) {
    if (!commandLineOverride.empty()) return commandLineOverride;
    if (const char* env = std::getenv("SEEDLING_DATA_DIR"); env && *env) return env;
    // The base-directory rules make a relative XDG_DATA_HOME invalid: saves would otherwise
    // move with the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "seedling";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "seedling";
    return std::filesystem::current_path() / "seedling-data";
}

}  // namespace engine

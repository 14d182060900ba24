#include "engine/core/data_dir.h"

#include <cstdlib>

namespace engine {

std::filesystem::path resolveDataDirectory(const std::string& commandLineOverride) {
    if (!commandLineOverride.empty()) return commandLineOverride;
    if (const char* env = std::getenv("SEEDLING_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "seedling";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "seedling";
    return std::filesystem::current_path() / "seedling-data";
}

}  // namespace engine

#pragma once
// Where the player's data lives: --data-dir, else $SEEDLING_DATA_DIR, else
// $XDG_DATA_HOME/seedling (when absolute), else ~/.local/share/seedling.

#include <filesystem>
#include <string>

namespace engine {

std::filesystem::path resolveDataDirectory(const std::string& commandLineOverride = {});

}  // namespace engine

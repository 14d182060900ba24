#include "game/save/plant_manager.h"

#include <cstdint>

#include "engine/core/log.h"
#include "game/save/serialized_game.h"

namespace game {

void PlantManager::unlockPlant(const std::string& name) { plantUnlocked.set(name, true); }

void PlantManager::showPlantHint(const std::string& name) { plantHinted.set(name, true); }

bool PlantManager::isPlantUnlocked(const std::string& name) const {
    const bool* v = plantUnlocked.find(name);
    return v && *v;
}

bool PlantManager::isPlantHinted(const std::string& name) const {
    const bool* v = plantHinted.find(name);
    return v && *v;
}

void PlantManager::addProgress(int p) {
    // Wraps like the record's 32-bit field instead of overflowing: a loaded save may already
    // hold a progress near the limit.
    progress = static_cast<int32_t>(static_cast<uint32_t>(progress) + static_cast<uint32_t>(p));
    showProgress();
}

void PlantManager::showProgress() {
    if (engine::Label* label = progressText.get()) {
        label->text = std::to_string(progress) + " %";
    } else if (!m_warnedNoLabel) {
        // A scene without the label still keeps and saves the progress.
        m_warnedNoLabel = true;
        engine::log::warning("PlantManager: no progress label set; progress is not shown");
    }
}

void PlantManager::Save(SerializedGame& save) {
    save.progress = progress;
    save.plantUnlocked = plantUnlocked;
    save.plantHinted = plantHinted;
}

void PlantManager::Load(SerializedGame& save) {
    progress = save.progress;
    showProgress();
    plantUnlocked = save.plantUnlocked.getDictionary();
    plantHinted = save.plantHinted.getDictionary();
}

}  // namespace game

#pragma once
// Which plants the seed has grown into, which hints were given, and the world progress
// shown on screen as "<n> %". Persisted in the saved game.

#include <string>

#include "engine/core/ordered_map.h"
#include "engine/core/ref.h"
#include "engine/ui/label.h"
#include "game/core/singleton.h"

namespace game {

class PlantManager : public Singleton<PlantManager> {
public:
    engine::Ref<engine::Label> progressText;  // scene setting

    void unlockPlant(const std::string& name);
    void showPlantHint(const std::string& name);
    bool isPlantUnlocked(const std::string& name) const;
    bool isPlantHinted(const std::string& name) const;
    // No bounds: progress may pass 100 or go below 0.
    void addProgress(int p);

    void Save(SerializedGame& save) override;
    void Load(SerializedGame& save) override;

    int currentProgress() const { return progress; }

private:
    void showProgress();
    int progress = 0;
    engine::OrderedMap<std::string, bool> plantUnlocked;
    engine::OrderedMap<std::string, bool> plantHinted;
    bool m_warnedNoLabel = false;
};

}  // namespace game

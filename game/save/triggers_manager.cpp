#include "game/save/triggers_manager.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "game/save/game_trigger.h"
#include "game/save/serialized_game.h"

namespace game {

namespace {
const std::string& registryName(GameTrigger* t) { return t->object().name(); }
}  // namespace

void TriggersManager::addTrigger(GameTrigger* trigger) {
    const std::string& name = registryName(trigger);
    if (triggerDict.contains(name)) engine::log::error("trigger name duplicated " + name);
    triggerDict.set(name, engine::Ref<GameTrigger>(trigger));
    isTriggered.set(name, false);
}

void TriggersManager::trigger(GameTrigger* trigger) {
    isTriggered.set(registryName(trigger), true);
    if (const std::string* plant = trigger->grownPlant()) m_grown.insert(*plant);
}

bool TriggersManager::IsTriggered(GameTrigger* trigger) const {
    const bool* mark = isTriggered.find(registryName(trigger));
    if (!mark)
        throw std::out_of_range("The given key '" + registryName(trigger) + "' was not present in the dictionary.");
    return *mark;
}

GameTrigger* TriggersManager::registered(const std::string& name) const {
    const auto* ref = triggerDict.find(name);
    return ref ? ref->get() : nullptr;
}

std::set<std::string> TriggersManager::triggerNames() const {
    std::set<std::string> names;
    for (const auto& [name, ref] : triggerDict) names.insert(name);
    return names;
}

std::set<std::string> TriggersManager::grownPlants() const {
    std::set<std::string> plants = m_grown;
    for (const auto& [name, ref] : triggerDict)
        if (GameTrigger* t = ref.get())
            if (const std::string* plant = t->grownPlant()) plants.insert(*plant);
    return plants;
}

void TriggersManager::Save(SerializedGame& save) {
    save.isTriggered = isTriggered;
    save.isGameFinished = isGameFinished;
}

void TriggersManager::Load(SerializedGame& save) {
    const engine::OrderedMap<std::string, bool> loaded = save.isTriggered.getDictionary();
    // Copy first: a replayed trigger may register further triggers.
    const auto entries = triggerDict.entries();
    for (const auto& [name, ref] : entries) {
        const bool* mark = loaded.find(name);
        if (!mark || !*mark) continue;
        if (GameTrigger* t = ref.get()) {
            t->trigger();
        } else {
            // Destroyed since it registered: nothing left to change, but its change happened,
            // so its mark goes on into the next save rather than being lost.
            isTriggered.set(name, true);
        }
    }
    // Kept out of the registry, as a mark nothing carries would be, but said once: a save from
    // another world, or a name a damaged file changed.
    std::string unknown;
    size_t count = 0;
    for (const auto& [name, mark] : loaded) {
        if (!mark || triggerDict.contains(name)) continue;
        if (++count <= 8) unknown += (unknown.empty() ? "" : ", ") + name;
    }
    if (count > 0)
        engine::log::warning("the saved game marks " + std::to_string(count) +
                             " trigger(s) this world does not have, ignored: " + unknown + (count > 8 ? ", ..." : ""));
    isGameFinished = save.isGameFinished;
}

}  // namespace game

#pragma once
// Which one-shot world changes have happened, by the name of the trigger's scene object,
// and whether the closing text has been shown. Persisted in the saved game.

#include <set>
#include <string>

#include "engine/core/ordered_map.h"
#include "engine/core/ref.h"
#include "game/core/singleton.h"

namespace game {

class GameTrigger;

class TriggersManager : public Singleton<TriggersManager> {
public:
    engine::OrderedMap<std::string, bool> isTriggered;
    bool isGameFinished = false;

    // Registers under the object's name; a duplicate name logs an error, replaces the earlier
    // trigger and clears its mark.
    void addTrigger(GameTrigger* trigger);
    // Marks the trigger fired.
    void trigger(GameTrigger* trigger);
    // Whether the registered trigger has fired; throws std::out_of_range for an unknown name.
    bool IsTriggered(GameTrigger* trigger) const;

    void Save(SerializedGame& save) override;
    // Fires again, in registration order, every registered trigger marked in `save`; one whose
    // object has been destroyed keeps its mark instead.
    void Load(SerializedGame& save) override;

    // The trigger registered under `name`, or null.
    GameTrigger* registered(const std::string& name) const;
    // The names of the triggers registered, and of the plants they grow (also those of triggers
    // destroyed since): the world a stored game is held against when its files differ.
    std::set<std::string> triggerNames() const;
    std::set<std::string> grownPlants() const;

private:
    engine::OrderedMap<std::string, engine::Ref<GameTrigger>> triggerDict;
    std::set<std::string> m_grown;  // of triggers seen, which may since have been destroyed
};

}  // namespace game

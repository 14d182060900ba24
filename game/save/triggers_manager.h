#pragma once
// Which one-shot world changes have happened, by the name of the trigger's scene object,
// and whether the closing text has been shown. Persisted in the saved game.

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

private:
    engine::OrderedMap<std::string, engine::Ref<GameTrigger>> triggerDict;
};

}  // namespace game

#pragma once
// Components that write themselves into the saved-game record and read themselves back.

#include "engine/core/component.h"

namespace game {

struct SerializedGame;

class SerializableObject : public engine::Component {
public:
    // Write this component's state into `save`.
    virtual void Save(SerializedGame& save) { (void)save; }
    // Take this component's state out of `save`.
    virtual void Load(SerializedGame& save) { (void)save; }
};

// The scene's player as the save manager sees it: the one saveable object it asks by name (the
// seed's position and spawn point), ahead of the registries. The world's PlayerMovement is it;
// the save layer needs no more of the seed than this.
class SaveablePlayer : public SerializableObject {};

}  // namespace game

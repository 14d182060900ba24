#pragma once
// Components that write themselves into the saved-game record and read themselves back.

#include "engine/core/component.h"

struct SerializedGame;

class SerializableObject : public engine::Component {
public:
    // Write this component's state into `save`.
    virtual void Save(SerializedGame& save) { (void)save; }
    // Take this component's state out of `save`.
    virtual void Load(SerializedGame& save) { (void)save; }
};

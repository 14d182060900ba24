#pragma once
// A one-shot world change placed in the scene. It registers with the trigger registry when
// created; a loaded game fires again every trigger whose saved mark is set.

#include <string>

#include "engine/core/component.h"

namespace game {

class GameTrigger : public engine::Component {
public:
    std::string triggerName;  // for the log; the object's name when left empty

    // Fires the trigger. The base only logs; subclasses make the world change and mark it.
    virtual void trigger();
    // The plant this trigger's world change grows, or null when it grows none.
    virtual const std::string* grownPlant() const { return nullptr; }

protected:
    void onCreate() override;
};

}  // namespace game

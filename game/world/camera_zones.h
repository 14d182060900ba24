#pragma once
// An area that swaps one camera object for another while anything is inside it (the physics
// layers decide what can reach it). It reverts when the last collider inside has left.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/world/area_occupants.h"

namespace game {

class SwitchCamera : public engine::Component {
public:
    static void fields(engine::Fields<SwitchCamera>& f);

    engine::Ref<engine::SceneObject> turnOnCamera;   // may be empty
    engine::Ref<engine::SceneObject> turnOffCamera;  // may be empty

    void onAreaEnter(engine::Collider& other) override;
    void onAreaExit(engine::Collider& other) override;

private:
    void show(bool switched);
    AreaOccupants m_inside;
};

}  // namespace game

#pragma once
// A tunnel mouth. Standing in its area and asking down (or up) carries the seed into the
// underground, where it moves top-down without gravity, or back out. Underground only the
// seed's top-down collider is on; it sits on the seed's own object, so hazards still see it.
// A dead seed, or one choosing its spawn point, is not carried. The area stays occupied while
// any of the seed's colliders is inside.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/world/area_occupants.h"

namespace game {

class UndergroundGenerator : public engine::Component {
public:
    static void fields(engine::Fields<UndergroundGenerator>& f);

    engine::Ref<engine::SceneObject> spawnPosition;  // where a passage puts the seed
    bool toUnderground = true;                       // false: this mouth leads up
    bool isTriggering = false;                       // the seed is inside the area
    engine::Ref<engine::SceneObject> player;         // the seed's object, once it has entered

    void onAreaEnter(engine::Collider& other) override;
    void onAreaExit(engine::Collider& other) override;
    void onFrame() override;

private:
    void goDown();
    void goUp();
    AreaOccupants m_inside;
};

}  // namespace game

#pragma once
// Small areas and markers level designers place: TriggerToSpawn makes an object appear the
// first time the seed enters (not saved); TrigerToShowAction shows a narration text while the
// seed is inside (in the action panel, or the game-over panel); GrowPlant plays the growth
// sound when its plant first becomes active; DisableWhenAwake hides its object's sprite in
// play. The seed counts by a collider on its own object; an area stays occupied while any of
// them is inside.

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/world/area_occupants.h"

namespace game {

class TriggerToSpawn : public engine::Component {
public:
    static void fields(engine::Fields<TriggerToSpawn>& f);
    engine::Ref<engine::SceneObject> spawnItem;  // may be empty

    void onAreaEnter(engine::Collider& other) override;
};

class TrigerToShowAction : public engine::Component {
public:
    static void fields(engine::Fields<TrigerToShowAction>& f);
    std::string actionTitle;  // a dialogue key
    bool isGameover = false;  // the game-over panel instead of the action panel

    void onAreaEnter(engine::Collider& other) override;
    void onAreaExit(engine::Collider& other) override;

private:
    AreaOccupants m_inside;
};

class GrowPlant : public engine::Component {
public:
    void onStart() override;
};

class DisableWhenAwake : public engine::Component {
public:
    void onCreate() override;
};

}  // namespace game

#pragma once
// The seed the player steers. Every frame it reads the input (keyboard, gamepad axes, the
// on-screen joystick and jump button); every physics step it moves the seed: above ground
// through the platform controller, underground (in tunnels) freely top-down with gravity
// off. It also plays the seed's death in two stages (dying, then fully dead), lets the
// player pick one of the open spawn points and brings the seed back there, and writes
// itself into the saved-game record.
//
// Spawn points are the children of `spawnPositions`; one is open while its object is
// active. Hazards, tunnels and trigger areas recognise the player by this component.

#include <cstdint>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "game/core/serializable_object.h"

namespace engine {
class Animator;
class Collider;
class Joystick;
class RigidBody;
class VirtualCamera;
}  // namespace engine

namespace game {

class CharacterController2D;

class PlayerMovement : public SaveablePlayer {
public:
    // Its scene-file fields, with their ranges (world_components.cpp).
    static void fields(engine::Fields<PlayerMovement>& f);

    engine::Ref<CharacterController2D> controller;
    engine::Ref<engine::Animator> animator;
    float runSpeed = 4;
    float undergroundSpeed = 4;
    float horizontalMove = 0;
    float verticalMove = 0;
    engine::Vec2 movement{};
    bool jump = false;
    bool crouch = false;
    bool isDead = false;
    bool isFullyDead = false;
    bool isUnderground = false;
    engine::Ref<engine::RigidBody> rb;
    engine::Ref<engine::Collider> collider;
    engine::Ref<engine::Collider> colliderChild;
    engine::Ref<engine::Collider> colliderTopdown;
    float footStepMakeSoundMinDistance = 0;
    std::vector<engine::Ref<engine::SceneObject>> activePositions;
    engine::Ref<engine::VirtualCamera> cineCam;
    engine::Ref<engine::SceneObject> spawnPositions;
    int32_t currentSpawnPoint = 0;
    bool isSelectingSpawnPoint = false;
    bool usingJoyStick = true;
    engine::Ref<engine::Joystick> variableJoystick;
    engine::Ref<engine::SceneObject> tutorialPanel;
    bool isTutorialHidden = false;
    bool hasMoved = false;
    bool hasJumped = false;

    // The on-screen jump button: a jump request that also counts for the tutorial.
    void Jump();
    // The controller's landing event.
    void OnLanding();
    // 0: the player has moved; 1: the player has jumped. Both hide the tutorial for good.
    void hideTutorial(int32_t i);

    // The moment of death; with `destoryPlayerCollider` the seed stops where it is.
    void Die(bool destoryPlayerCollider);
    // The death has run its course: spawn selection is allowed. Nothing for a living seed.
    void FullyDie();
    // The same, only while death number `ofDeath` (deathCount() when it began) is the
    // current one: a delayed call from an earlier death leaves a respawned seed alone.
    void FullyDie(uint64_t ofDeath);
    // Dies and comes back at once at the open spawn point nearest to the old seed.
    void suicide();
    void SelectSpawnPoint();
    // Wraps the selected index (both ways) and points the camera at that spawn point.
    void updateCamera();
    // Back to life at the selected spawn point, always above ground; where it stands when
    // no spawn point is open.
    void Respawn();
    void Save(SerializedGame& save) override;
    void Load(SerializedGame& save) override;
    // The colliders of one way of moving: underground only `colliderTopdown` (on the seed's own
    // object, so hazards see it), above ground `collider` and `colliderChild`. Tunnels and Load.
    void setTunnelColliders(bool underground);

    // Deaths so far: a delayed end of an earlier death compares it to act only on its own.
    uint64_t deathCount() const { return m_deaths; }

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void onFrame() override;
    void onPhysicsStep() override;

    // Run by the "clickGameOver" event and by tests; not wired by scenes.
    void prepareSpawnSelection();
    void GameoverRespawn();

private:
    bool m_buttonJump = false;  // the last jump came from the on-screen button
    void aliveFrame();
    void deadFrame();
    // The open spawn points in child order, and in `nearest` the index of the one nearest to
    // the seed (the earlier on a tie; 0 when none is nearer than 1e8).
    std::vector<engine::Ref<engine::SceneObject>> openSpawnPoints(int32_t& nearest) const;
    // The selected spawn point, or nullptr when none is open.
    engine::SceneObject* selectedSpawnPoint() const;
    void setUnderground(bool on, float musicValue);
    // While choosing a spawn point the seed's rig is the live one, above any camera zone's.
    void takeTheView(bool selecting);
    uint64_t m_deaths = 0;
    bool m_viewTaken = false;
    int m_priorityBefore = 0;
    bool m_subscribed = false;
};

}  // namespace game

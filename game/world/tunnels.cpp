/*
 * Carries the seed between the surface and the tunnels. Entering an area records the seed and
 * shows a prompt; while it stays, the frame update polls the stick and keys and runs the passage
 * that matches the area's direction. A passage moves the seed, then switches gravity, music,
 * animation and colliders together with the seed's isUnderground flag, which must all agree on the
 * way of moving.
 */
#include "game/world/tunnels.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/content/component_registry.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/joystick.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_manager.h"
#include "game/core/controls.h"
#include "game/world/player_movement.h"
#include "game/world/world_narration.h"

namespace game {

using namespace engine;

namespace {

// Accepts a collider on the seed's object or on a direct child of it; deeper descendants give
// nullptr.
PlayerMovement* seedOf(Collider& c) {
    if (auto* p = c.object().getComponent<PlayerMovement>()) return p;
    SceneObject* parent = c.object().parent();
    return parent ? parent->getComponent<PlayerMovement>() : nullptr;
}

void playOneShot(Runtime& rt, const char* path) {
    if (AudioSystem* audio = rt.system<AudioSystem>()) audio->playOneShot(path);
}

}  // namespace

void UndergroundGenerator::fields(Fields<UndergroundGenerator>& f) {
    f.field("spawnPosition", &UndergroundGenerator::spawnPosition)
        .field("toUnderground", &UndergroundGenerator::toUnderground);
}

void UndergroundGenerator::onAreaEnter(Collider& other) {
    PlayerMovement* seed = seedOf(other);
    if (!seed) return;
    const bool first = m_inside.enter(other);
    isTriggering = true;
    // Kept after the seed leaves, so a set player doesn't mean it is inside; isTriggering tells
    // that.
    player = &seed->object();
    // Once per stay, however many of the seed's colliders come in.
    if (!first) return;
    if (WorldNarration* n = worldNarration()) n->showActionText(toUnderground ? "toUnderground" : "toUpperground");
}

void UndergroundGenerator::onAreaExit(Collider& other) {
    if (!seedOf(other)) return;
    if (!m_inside.exit(other)) return;
    isTriggering = false;
    if (WorldNarration* n = worldNarration()) n->hideActionText();
}

void UndergroundGenerator::onFrame() {
    SceneObject* seedObject = player.get();
    if (!seedObject) return;
    // A collider switched off by a passage leaves without an exit of its own.
    if (isTriggering && m_inside.empty()) isTriggering = false;
    if (!isTriggering) return;
    PlayerMovement* seed = seedObject->getComponent<PlayerMovement>();
    // A dead seed, or one choosing a spawn point, can still be inside the area, and its input must
    // not start a passage.
    if (!seed || seed->isDead || seed->isSelectingSpawnPoint) return;
    Input& in = runtime().input();
    // With usingJoyStick off the stick is null and the keys alone decide. The threshold is
    // exclusive: -0.6 counts as down, -0.5 doesn't.
    Joystick* stick = seed->usingJoyStick ? seed->variableJoystick.get() : nullptr;
    // The stick is held, a key is pressed; on the desktop the keys work beside the stick.
    const bool down =
        (stick && stick->vertical() < -0.5f) || controls::down(in, "move down") || in.navDown(NavDirection::Down);
    const bool up =
        (stick && stick->vertical() > 0.5f) || controls::down(in, "move up") || in.navDown(NavDirection::Up);
    // Each area works one way. If both directions are given at once, toUnderground settles which
    // applies.
    if (down && toUnderground) goDown();
    else if (up && !toUnderground) goUp();
}

// Relies on onFrame having checked that player is set and carries a PlayerMovement; neither is
// checked again here.
void UndergroundGenerator::goDown() {
    PlayerMovement* seed = player->getComponent<PlayerMovement>();
    playOneShot(runtime(), "event:/SFX/Tunnel/Tunnel Go Down");
    if (SceneObject* to = spawnPosition.get()) {
        const Vec3 p = to->position();
        // Takes x and y from the target and keeps the seed's depth: a target at (12, -30, 5) and a
        // seed at z 0 give (12, -30, 0). With no target the seed stays put but still changes its
        // way of moving.
        player->setPosition({p.x, p.y, player->position().z});
    }
    // The seed comes out at the far end: its own small sound, after the passage's.
    if (AudioManager* audio = AudioManager::Instance()) audio->playTunnelSpawn();
    if (RigidBody* body = seed->rb.get()) {
        body->setGravityScale(0);
        body->setVelocity({0, 0});  // a fall carried underground would drift on without gravity
    }
    seed->isUnderground = true;
    if (MusicManager* music = MusicManager::Instance()) music->SetParam("Underground", 0.96f);
    if (Animator* a = seed->animator.get()) {
        a->setBool("underground", true);
        // A seed that goes down in mid-jump would otherwise arrive with the jump flag still set.
        a->setBool("jump", false);
    }
    seed->setTunnelColliders(true);
}

// Mirrors goDown, with the same precondition on player.
void UndergroundGenerator::goUp() {
    PlayerMovement* seed = player->getComponent<PlayerMovement>();
    playOneShot(runtime(), "event:/SFX/Tunnel/Tunnel Go Up");
    if (SceneObject* to = spawnPosition.get()) {
        const Vec3 p = to->position();
        player->setPosition({p.x, p.y, player->position().z});
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->playTunnelSpawn();
    if (RigidBody* body = seed->rb.get()) {
        body->setGravityScale(1);
        // Drops the speed from free tunnel movement, so the seed starts from rest when gravity
        // returns.
        body->setVelocity({0, 0});
    }
    seed->isUnderground = false;
    if (MusicManager* music = MusicManager::Instance()) music->SetParam("Underground", 0);
    if (Animator* a = seed->animator.get()) a->setBool("underground", false);
    seed->setTunnelColliders(false);
}

}  // namespace game

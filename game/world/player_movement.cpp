#include "game/world/player_movement.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/parameter_trigger.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/joystick.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_manager.h"
#include "game/core/controls.h"
#include "game/core/event_pool.h"
#include "game/save/serialized_game.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_narration.h"

namespace game {

using namespace engine;

namespace {

// Gives nullptr both without a current Runtime and without a loaded panel, so callers must check
// the result.
PlayerNarration* narration() {
    Runtime* rt = Runtime::current();
    return rt ? rt->findFirst<PlayerNarration>() : nullptr;
}

// Reduces a stick axis to -1, 0 or 1, so the stick gives full speed or none: 0.3 becomes 1 and
// -0.005 becomes 0.
float signOutsideDeadZone(float v) {
    if (std::fabs(v) <= 0.01f) return 0;
    return v > 0 ? 1.0f : -1.0f;
}

void setColliderOn(const Ref<Collider>& c, bool on) {
    if (Collider* col = c.get()) col->setEnabled(on);
}

}  // namespace

void PlayerMovement::onCreate() {
#ifdef __ANDROID__
    usingJoyStick = true;
#endif
    controller = getComponent<CharacterController2D>();
    animator = getComponent<Animator>();
    rb = getComponent<RigidBody>();
    collider = getComponent<Collider>();
    // The landing event is this seed's own: its handler is always OnLanding.
    if (CharacterController2D* c = controller.get())
        c->OnLandEvent.add([self = Ref<PlayerMovement>(this)] {
            // The handler holds a Ref instead of a bare pointer, so a landing reported after the
            // seed is gone does nothing.
            if (PlayerMovement* p = self.get()) p->OnLanding();
        });
    EventPool::OptIn("clickGameOver", this, &PlayerMovement::GameoverRespawn);
    m_subscribed = true;
}

void PlayerMovement::onStart() {
    // The seed prefab cannot name the scene's objects: a scene that leaves these unset gets
    // its camera rig, its "SpawnPoints" and its on-screen joystick.
    if (!cineCam) cineCam = runtime().findFirst<VirtualCamera>();
    if (!spawnPositions) spawnPositions = runtime().findObject("SpawnPoints");
    if (!variableJoystick) variableJoystick = runtime().findFirst<Joystick>();
    if (!tutorialPanel) tutorialPanel = runtime().findObject("ControlsHint");
}

void PlayerMovement::onDestroy() {
    // The flag ties OptOut to an OptIn that really ran.
    if (m_subscribed) EventPool::OptOut("clickGameOver", this, &PlayerMovement::GameoverRespawn);
    m_subscribed = false;
}

void PlayerMovement::Jump() {
    jump = true;
    m_buttonJump = true;  // the on-screen button clicks on release: its jump is never cut short
    hideTutorial(1);
}

void PlayerMovement::OnLanding() {
    if (Animator* a = animator.get()) a->setBool("jump", false);
    m_buttonJump = false;
}

void PlayerMovement::hideTutorial(int32_t i) {
    if (i == 1) hasJumped = true;
    else if (i == 0) hasMoved = true;
    // One flag alone leaves the panel up. Load gets here by calling with 0 and then with 1.
    if (hasMoved && hasJumped) {
        isTutorialHidden = true;
        if (SceneObject* panel = tutorialPanel.get()) panel->setActive(false);
    }
}

void PlayerMovement::onFrame() {
    // A paused game (a modal panel is up) takes no keys: nothing may move, die or respawn
    // behind the panel.
    if (runtime().clock().timeScale() == 0) return;
    if (isDead) deadFrame();
    else aliveFrame();
}

void PlayerMovement::aliveFrame() {
    Input& in = runtime().input();
    if (controls::down(in, "quick death")) {
        Die(true);
        FullyDie();
        SelectSpawnPoint();
    }
    float h = 0, v = 0;
    Joystick* stick = usingJoyStick ? variableJoystick.get() : nullptr;
    if (stick) {
        h = signOutsideDeadZone(stick->horizontal());
        v = signOutsideDeadZone(stick->vertical());
    }
    // On the desktop the keyboard and the gamepad steer too while the on-screen stick is idle.
    if (h == 0 && v == 0) {
        h = in.axisRaw("Horizontal");
        v = in.axisRaw("Vertical");
    }
    horizontalMove = h;
    verticalMove = v;
    float speed = std::fabs(h);
    if (isUnderground) {
        Vec2 dir{h, v};
        float len = dir.length();
        movement = len > 1 ? dir / len : dir;
        speed = std::fabs(h) + std::fabs(v);
    }
    if (speed >= 0.01f) hideTutorial(0);
    if (Animator* a = animator.get()) a->setFloat("speed", speed);
    if (controls::down(in, "jump")) {
        jump = true;
        m_buttonJump = false;
        // The controls hint names the keys and the pad too: their jumps close it as the button's do.
        hideTutorial(1);
    }
    if (CharacterController2D* c = controller.get()) c->setJumpHeld(m_buttonJump || controls::held(in, "jump"));
}

void PlayerMovement::deadFrame() {
    if (!isFullyDead) return;
    Input& in = runtime().input();
    if (controls::down(in, "respawn") && !isSelectingSpawnPoint) SelectSpawnPoint();
    if (!isSelectingSpawnPoint) {
        // A pad has no finger: its select button is the tap on the game-over panel.
        if (controls::padDown(in, "select")) EventPool::Trigger("clickGameOver");
        return;
    }
    if (controls::down(in, "move right") || in.navDown(NavDirection::Right)) {
        currentSpawnPoint += 1;
        updateCamera();
    }
    if (controls::down(in, "move left") || in.navDown(NavDirection::Left)) {
        currentSpawnPoint -= 1;
        updateCamera();
    }
    if (controls::down(in, "select")) Respawn();
}

void PlayerMovement::onPhysicsStep() {
    if (isDead) return;
    const float dt = runtime().clock().fixedDeltaTime();
    CharacterController2D* c = controller.get();
    if (!isUnderground) {
        if (c) c->Move(horizontalMove * runSpeed * dt, crouch, jump);
        // Cleared after one step, so a single press does not ask for another jump when several
        // physics steps run in one frame.
        jump = false;
        return;
    }
    RigidBody* body = rb.get();
    if (!body) return;
    Vec2 d = movement * (undergroundSpeed * dt);
    body->movePosition(body->position() + d);
    // Underground the controller's Move is not called, so footsteps are timed here with the
    // controller's own timer. It advances only while the seed covers more than the minimum
    // distance, so a seed at rest makes no sound.
    if (c && d.length() > footStepMakeSoundMinDistance) {
        if (c->footstepTimer > c->footstepTime) {
            c->OnStepEvent.emit();
            c->playFootstep();
            c->footstepTimer = 0;
        }
        c->footstepTimer += dt;
    }
}

void PlayerMovement::Die(bool destoryPlayerCollider) {
    if (AudioManager* audio = AudioManager::Instance()) audio->playDie();
    isDead = true;
    ++m_deaths;
    if (Animator* a = animator.get()) {
        a->setTrigger("die");
        a->setBool("jump", false);
    }
    // The hazard that killed it may still press on it (nothing else would stop a body
    // without gravity): held, the dead seed stays where it died until it respawns.
    if (destoryPlayerCollider)
        if (RigidBody* body = rb.get()) {
            body->setVelocity({0, 0});
            body->setGravityScale(0);
            body->setHeld(true);
        }
}

void PlayerMovement::FullyDie() {
    // Only a dying seed can finish dying: a late call after a respawn would otherwise open
    // spawn selection for the next death before it has begun.
    if (!isDead) return;
    isFullyDead = true;
    if (CharacterController2D* c = controller.get())
        if (ParameterTrigger* p = c->footStepParamChanger.get()) p->trigger();
}

void PlayerMovement::FullyDie(uint64_t ofDeath) {
    // A delayed call holding 3 does nothing once a fourth death has begun. If the seed has
    // respawned and the count is still 3, the isDead check in FullyDie stops it.
    if (ofDeath == m_deaths) FullyDie();
}

void PlayerMovement::suicide() {
    Die(true);
    FullyDie();
    // Picks the target from the place of death, which Respawn needs. Skipping SelectSpawnPoint
    // means the selection prompt is never shown.
    prepareSpawnSelection();
    Respawn();
}

void PlayerMovement::prepareSpawnSelection() { activePositions = openSpawnPoints(currentSpawnPoint); }

std::vector<Ref<SceneObject>> PlayerMovement::openSpawnPoints(int32_t& nearest) const {
    std::vector<Ref<SceneObject>> open;
    nearest = 0;
    float best = 100000000.0f;
    SceneObject* parent = spawnPositions.get();
    if (!parent) return open;
    const Vec3 here = object().position();
    for (auto& child : parent->children()) {
        if (!child->activeInHierarchy() || child->isDestroying()) continue;
        open.emplace_back(child.get());
        float d = Vec3::distance(child->position(), here);
        if (d < best) {
            best = d;
            nearest = static_cast<int32_t>(open.size() - 1);
        }
    }
    return open;
}

void PlayerMovement::SelectSpawnPoint() {
    if (PlayerNarration* n = narration()) {
        n->hideGameOverText();
        n->showActionText("selectSpawn");
    }
    isSelectingSpawnPoint = true;
    prepareSpawnSelection();
    takeTheView(true);
    updateCamera();
}

void PlayerMovement::takeTheView(bool selecting) {
    VirtualCamera* cam = cineCam.get();
    if (!cam) return;
    if (selecting && !m_viewTaken) {
        // A camera zone's rig (the cave's, the large tree's) would keep the view on the dead
        // seed: while choosing, the seed's rig outranks every other.
        int top = cam->priority;
        for (VirtualCamera* other : runtime().findAll<VirtualCamera>(true))
            if (other != cam) top = std::max(top, other->priority);
        m_priorityBefore = cam->priority;
        cam->priority = top + 1;
        m_viewTaken = true;
    } else if (!selecting && m_viewTaken) {
        cam->priority = m_priorityBefore;
        m_viewTaken = false;
    }
}

void PlayerMovement::updateCamera() {
    const auto count = static_cast<int32_t>(activePositions.size());
    // With three points, 3 becomes 0 and -1 becomes 2. With none open the index ends as 0 or -1,
    // and selectedSpawnPoint returns nullptr for both.
    if (currentSpawnPoint >= count) currentSpawnPoint = 0;
    else if (currentSpawnPoint < 0) currentSpawnPoint = count - 1;
    if (VirtualCamera* cam = cineCam.get()) {
        // With no open spawn point the view stays on the seed.
        SceneObject* target = selectedSpawnPoint();
        cam->setFollow(target ? target : &object());
    }
}

SceneObject* PlayerMovement::selectedSpawnPoint() const {
    if (currentSpawnPoint < 0 || currentSpawnPoint >= static_cast<int32_t>(activePositions.size())) return nullptr;
    return activePositions[static_cast<size_t>(currentSpawnPoint)].get();
}

// Covers the flag, the music and the animation only; gravity and colliders are left to the caller.
void PlayerMovement::setUnderground(bool on, float musicValue) {
    isUnderground = on;
    if (MusicManager* music = MusicManager::Instance()) music->SetParam("Underground", musicValue);
    if (Animator* a = animator.get()) a->setBool("underground", on);
}

void PlayerMovement::Respawn() {
    if (AudioManager* audio = AudioManager::Instance()) audio->playSeedRespawn();
    if (SceneObject* spawn = selectedSpawnPoint()) {
        Vec3 p = spawn->position();
        object().setPosition({p.x, p.y, object().position().z});
    } else {
        log::warning("no open spawn point: the seed respawns where it is");
    }
    isDead = false;
    isFullyDead = false;
    setColliderOn(collider, true);
    if (RigidBody* body = rb.get()) {
        body->setSimulated(true);
        body->setHeld(false);
        body->setGravityScale(1);
        // A seed that died without stopping would carry its fall into the new life.
        body->setVelocity({0, 0});
    }
    if (CharacterController2D* c = controller.get()) c->m_Velocity = {};
    jump = false;  // a request from the old life is not the new seed's
    if (PlayerNarration* n = narration()) {
        n->endDeathNarration();
        n->hideActionText();
    }
    isSelectingSpawnPoint = false;
    takeTheView(false);
    if (VirtualCamera* cam = cineCam.get()) cam->setFollow(&object());
    setUnderground(false, 0);
    setColliderOn(collider, true);
    setColliderOn(colliderChild, true);
    setColliderOn(colliderTopdown, false);
    if (Animator* a = animator.get()) a->resetToDefault();
}

void PlayerMovement::setTunnelColliders(bool underground) {
    setColliderOn(collider, !underground);
    setColliderOn(colliderChild, !underground);
    setColliderOn(colliderTopdown, underground);
}

void PlayerMovement::GameoverRespawn() {
    // Called for more than the choice of point: it also takes down the game-over text. Respawn
    // then hides the prompt and clears the selection flag that it set.
    SelectSpawnPoint();
    Respawn();
}

void PlayerMovement::Save(SerializedGame& save) {
    Vec3 position = object().position();
    bool underground = isUnderground;
    if (isDead) {
        // A dead seed comes back at a spawn point, above ground: the record says so, so a
        // load never gives a seed floating top-down in the open. While the player is
        // choosing, that is the point shown (a save must not change the choice); else the
        // one nearest to where it died.
        SceneObject* spawn = nullptr;
        if (isSelectingSpawnPoint) {
            spawn = selectedSpawnPoint();
        } else {
            int32_t nearest = 0;
            auto open = openSpawnPoints(nearest);
            if (!open.empty()) spawn = open[static_cast<size_t>(nearest)].get();
        }
        if (spawn) {
            position = spawn->position();
            underground = false;
        }
    }
    save.playerPosition = position;
    save.isPlayerUnderground = underground;
    save.isTutorialHidden = isTutorialHidden;
}

void PlayerMovement::Load(SerializedGame& save) {
    object().setPosition(save.playerPosition.GetPos());
    // The whole way of moving comes from the record, both ways: a seed in the tunnels loading
    // an above-ground record must get its gravity and walking colliders back.
    setUnderground(save.isPlayerUnderground, save.isPlayerUnderground ? 0.96f : 0.0f);
    setTunnelColliders(isUnderground);
    if (RigidBody* body = rb.get()) {
        // A dead seed stays still whatever the record says; it gets gravity when it respawns.
        if (!(isDead && body->held())) body->setGravityScale(isUnderground ? 0.0f : 1.0f);
        body->setVelocity({0, 0});
    }
    isTutorialHidden = save.isTutorialHidden;
    if (isTutorialHidden) {
        hideTutorial(0);
        hideTutorial(1);
    }
}

}  // namespace game

#include "game/world/player_movement.h"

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
#include "game/core/event_pool.h"
#include "game/save/serialized_game.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_narration.h"

using namespace engine;

namespace {

PlayerNarration* narration() {
    Runtime* rt = Runtime::current();
    return rt ? rt->findFirst<PlayerNarration>() : nullptr;
}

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
}

void PlayerMovement::onDestroy() {
    if (m_subscribed) EventPool::OptOut("clickGameOver", this, &PlayerMovement::GameoverRespawn);
    m_subscribed = false;
}

void PlayerMovement::Jump() {
    jump = true;
    hideTutorial(1);
}

void PlayerMovement::OnLanding() {
    if (Animator* a = animator.get()) a->setBool("jump", false);
}

void PlayerMovement::hideTutorial(int32_t i) {
    if (i == 1) hasJumped = true;
    else if (i == 0) hasMoved = true;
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
    if (in.keyDown(Key::Y)) {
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
    if (in.keyDown(Key::Up) || in.keyDown(Key::W) || in.keyDown(Key::Space)) jump = true;
}

void PlayerMovement::deadFrame() {
    if (!isFullyDead) return;
    Input& in = runtime().input();
    if (in.keyDown(Key::R) && !isSelectingSpawnPoint) SelectSpawnPoint();
    if (!isSelectingSpawnPoint) return;
    if (in.keyDown(Key::D) || in.keyDown(Key::Right)) {
        currentSpawnPoint += 1;
        updateCamera();
    }
    if (in.keyDown(Key::A) || in.keyDown(Key::Left)) {
        currentSpawnPoint -= 1;
        updateCamera();
    }
    if (in.keyDown(Key::Space)) Respawn();
}

void PlayerMovement::onPhysicsStep() {
    if (isDead) return;
    const float dt = runtime().clock().fixedDeltaTime();
    CharacterController2D* c = controller.get();
    if (!isUnderground) {
        if (c) c->Move(horizontalMove * runSpeed * dt, crouch, jump);
        jump = false;
        return;
    }
    RigidBody* body = rb.get();
    if (!body) return;
    Vec2 d = movement * (undergroundSpeed * dt);
    body->movePosition(body->position() + d);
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
    if (destoryPlayerCollider)
        if (RigidBody* body = rb.get()) {
            body->setVelocity({0, 0});
            body->setGravityScale(0);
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
    if (ofDeath == m_deaths) FullyDie();
}

void PlayerMovement::suicide() {
    Die(true);
    FullyDie();
    prepareSpawnSelection();
    Respawn();
}

void PlayerMovement::prepareSpawnSelection() {
    activePositions.clear();
    currentSpawnPoint = 0;
    float best = 100000000.0f;
    SceneObject* parent = spawnPositions.get();
    if (!parent) return;
    const Vec3 here = object().position();
    for (auto& child : parent->children()) {
        if (!child->activeInHierarchy() || child->isDestroying()) continue;
        activePositions.emplace_back(child.get());
        float d = Vec3::distance(child->position(), here);
        if (d < best) {
            best = d;
            currentSpawnPoint = static_cast<int32_t>(activePositions.size() - 1);
        }
    }
}

void PlayerMovement::SelectSpawnPoint() {
    if (PlayerNarration* n = narration()) {
        n->hideGameOverText();
        n->showActionText("selectSpawn");
    }
    isSelectingSpawnPoint = true;
    prepareSpawnSelection();
    updateCamera();
}

void PlayerMovement::updateCamera() {
    const auto count = static_cast<int32_t>(activePositions.size());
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
        body->setGravityScale(1);
        // A seed that died without stopping would carry its fall into the new life.
        body->setVelocity({0, 0});
    }
    if (CharacterController2D* c = controller.get()) c->m_Velocity = {};
    jump = false;  // a request from the old life is not the new seed's
    if (PlayerNarration* n = narration()) n->hideActionText();
    isSelectingSpawnPoint = false;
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
    SelectSpawnPoint();
    Respawn();
}

void PlayerMovement::Save(SerializedGame& save) {
    Vec3 position = object().position();
    bool underground = isUnderground;
    if (isDead) {
        prepareSpawnSelection();
        // A dead seed comes back at that spawn point, above ground: the record says so, so a
        // load never gives a seed floating top-down in the open.
        if (SceneObject* spawn = selectedSpawnPoint()) {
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
    isUnderground = save.isPlayerUnderground;
    setTunnelColliders(isUnderground);
    if (Animator* a = animator.get()) a->setBool("underground", isUnderground);
    if (isUnderground) {
        if (MusicManager* music = MusicManager::Instance()) music->SetParam("Underground", 0.96f);
        if (RigidBody* body = rb.get()) body->setGravityScale(0);
    }
    isTutorialHidden = save.isTutorialHidden;
    if (isTutorialHidden) {
        hideTutorial(0);
        hideTutorial(1);
    }
}

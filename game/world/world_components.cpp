/*
 * Ties the components' members to the names scene files use, and registers the component types
 * with the registry the scene loader works from. The fields() tables pair a name with a member,
 * often with a range; registerWorldComponents() adds the types and the methods that can be called
 * by name. The quoted names are the contract with scene data: a member can be renamed freely, but
 * a changed string no longer matches files that use the old one.
 */
#include "game/world/world_components.h"

#include "engine/audio/event_emitter.h"
#include "engine/audio/parameter_trigger.h"
#include "engine/content/component_registry.h"
#include "engine/physics/collider.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/joystick.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_movement.h"
#include "game/world/screen_fitting.h"

namespace game {

using namespace engine;

void CharacterController2D::fields(Fields<CharacterController2D>& f) {
    // A range covers one field alone, so the order of footstepTimeMin and footstepTimeMax is not
    // expressed here: 0 to 60 holds for both.
    f.field("m_JumpForce", &CharacterController2D::m_JumpForce, Range{0, 1e5})
        .field("m_CrouchSpeed", &CharacterController2D::m_CrouchSpeed, kUnitRange)
        .field("m_MovementSmoothing", &CharacterController2D::m_MovementSmoothing, Range{0, 10})
        .field("m_AirControl", &CharacterController2D::m_AirControl)
        .field("m_WhatIsGround", &CharacterController2D::m_WhatIsGround)
        .field("m_GroundCheck", &CharacterController2D::m_GroundCheck)
        .field("m_CrouchDisableCollider", &CharacterController2D::m_CrouchDisableCollider)
        .field("footstepTimeMin", &CharacterController2D::footstepTimeMin, Range{0, 60})
        .field("footstepTimeMax", &CharacterController2D::footstepTimeMax, Range{0, 60})
        .field("footStepEmitter", &CharacterController2D::footStepEmitter)
        .field("footStepParamChanger", &CharacterController2D::footStepParamChanger)
        .field("footStepMakeSoundMinDistance", &CharacterController2D::footStepMakeSoundMinDistance, kNonNegative)
        .field("coyoteTime", &CharacterController2D::coyoteTime, Range{0, 2})
        .field("jumpBufferTime", &CharacterController2D::jumpBufferTime, Range{0, 2})
        .field("jumpCutFactor", &CharacterController2D::jumpCutFactor, kUnitRange);
}

void GroundSurface::fields(Fields<GroundSurface>& f) {
    f.field("surface", &GroundSurface::surface, kUnitRange).field("lotus", &GroundSurface::lotus);
}

void PlayerMovement::fields(Fields<PlayerMovement>& f) {
    f.field("runSpeed", &PlayerMovement::runSpeed, Range{0, 1000})
        .field("undergroundSpeed", &PlayerMovement::undergroundSpeed, Range{0, 1000})
        .field("colliderChild", &PlayerMovement::colliderChild)
        .field("colliderTopdown", &PlayerMovement::colliderTopdown)
        .field("footStepMakeSoundMinDistance", &PlayerMovement::footStepMakeSoundMinDistance, kNonNegative)
        .field("cineCam", &PlayerMovement::cineCam)
        .field("spawnPositions", &PlayerMovement::spawnPositions)
        .field("usingJoyStick", &PlayerMovement::usingJoyStick)
        .field("variableJoystick", &PlayerMovement::variableJoystick)
        .field("tutorialPanel", &PlayerMovement::tutorialPanel);
}

void ScrollScript::fields(Fields<ScrollScript>& f) {
    // The range is signed, unlike those of the speeds in PlayerMovement, so both -5 and 5 are
    // valid values.
    f.field("scrollSpeed", &ScrollScript::scrollSpeed, Range{-1000, 1000});
}

// Has to run before a scene with these types is loaded, since the loader finds a component by its
// registered type name.
void registerWorldComponents(ComponentRegistry& registry) {
    registry.add<CharacterController2D>("CharacterController2D");
    registry.add<GroundSurface>("GroundSurface");
    // Operations can be called from scene data by the name given here, as a keyframe motion could
    // with "call": "Respawn"; a name that is not registered is refused at load.
    registry.add<PlayerMovement>("PlayerMovement")
        .operation("Jump", &PlayerMovement::Jump)
        .operation("OnLanding", &PlayerMovement::OnLanding)
        .operation("suicide", &PlayerMovement::suicide)
        .operation("SelectSpawnPoint", &PlayerMovement::SelectSpawnPoint)
        .operation("Respawn", &PlayerMovement::Respawn);
    registry.add<Resolution>("Resolution");
    registry.add<ScaleWithCamera>("ScaleWithCamera");
    registry.add<ScrollScript>("ScrollScript");
    registry.add<DesktopDisplayKeys>("DesktopDisplayKeys");
    registry.add<TestScene>("TestScene").operation("test", &TestScene::test);
}

}  // namespace game

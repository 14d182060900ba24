#pragma once
// Private to engine/physics: conversions between our types and Box2D's.

#include <cstdint>

#include <box2d/box2d.h>

#include "engine/core/math.h"
#include "engine/physics/rigid_body.h"

namespace engine {

class Collider;

inline constexpr float kDegToRad = 3.14159265358979f / 180.0f;

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

inline b2BodyType toBox2d(BodyType t) {
    switch (t) {
        case BodyType::Static: return b2_staticBody;
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Dynamic: break;
    }
    return b2_dynamicBody;
}

// A fixture's user data holds the collider that made it (set in one place, the world).
inline Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

}  // namespace engine

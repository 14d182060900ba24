#pragma once
// What a solid-contact hook (onContactBegin/Stay/End) is told. The pointers are valid for
// the call only; keep a Ref if you need one later.

#include "engine/core/math.h"

namespace engine {

class Collider;
class RigidBody;

struct Contact {
    Collider* self = nullptr;        // the collider of the object receiving the call
    Collider* other = nullptr;       // the collider it touches
    RigidBody* otherBody = nullptr;  // the body `other` belongs to (nullptr: static, bodiless)
    // Unit normal pointing from `other` towards `self`: standing on the ground it is (0, 1)
    // for the one standing. Zero in onContactEnd.
    Vec2 normal{};
    Vec2 point{};             // a contact point in world metres (the mean of the points)
    int pointCount = 0;       // 0 in onContactEnd
    Vec2 relativeVelocity{};  // velocity of `other` minus that of `self`, m/s, at the step's end
};

}  // namespace engine

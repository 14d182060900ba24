#pragma once
// Scene-file names and fields of the physics components:
//   "RigidBody":       bodyType ("dynamic", "kinematic", "static"), mass, gravityScale,
//                      fixedRotation, linearDamping, angularDamping, bullet, simulated
//   "BoxCollider":     size [w, h], and for every collider: offset [x, y], isTrigger,
//                      friction, bounciness, density
//   "CircleCollider":  radius
//   "PolygonCollider": points [[x, y], ...]
//   "EdgeCollider":    points [[x, y], ...], loop
//   "OneWayPlatform":  surfaceArc (degrees)

namespace engine {

class ComponentRegistry;

void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine

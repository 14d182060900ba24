#include "engine/physics/physics_components.h"

#include <type_traits>

#include "engine/content/component_registry.h"
#include "engine/core/json_io.h"
#include "engine/physics/collider.h"
#include "engine/physics/one_way_platform.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// A scene field that goes through the component's setter, so that a live body follows.
template <class T, class Owner, class V>
void setter(ComponentTypeBuilder<T>& type, std::string name, void (Owner::*set)(V)) {
    static_assert(std::is_base_of_v<Owner, T>);
    using Value = std::decay_t<V>;
    type.custom(std::move(name), FieldKind<Value>::text(),
                [set](T& c, const nlohmann::json& j, ReferenceResolver& r) -> std::string {
                    Value v{};
                    auto e = FieldReader<Value>::read(j, v, r);
                    if (e.empty()) (c.*set)(v);
                    return e;
                });
}

template <class T>
ComponentTypeBuilder<T> colliderType(ComponentRegistry& registry, std::string name) {
    auto type = registry.add<T>(std::move(name));
    setter(type, "offset", &Collider::setOffset);
    setter(type, "isTrigger", &Collider::setTrigger);
    setter(type, "friction", &Collider::setFriction);
    setter(type, "bounciness", &Collider::setBounciness);
    setter(type, "density", &Collider::setDensity);
    return type;
}

}  // namespace

void registerPhysicsComponents(ComponentRegistry& registry) {
    auto body = registry.add<RigidBody>("RigidBody");
    body.custom("bodyType", "\"dynamic\", \"kinematic\" or \"static\"",
                [](RigidBody& b, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                    if (j == "dynamic") b.setBodyType(BodyType::Dynamic);
                    else if (j == "kinematic") b.setBodyType(BodyType::Kinematic);
                    else if (j == "static") b.setBodyType(BodyType::Static);
                    else return "expected \"dynamic\", \"kinematic\" or \"static\", got " + jsonExcerpt(j);
                    return {};
                });
    setter(body, "mass", &RigidBody::setMass);
    setter(body, "gravityScale", &RigidBody::setGravityScale);
    setter(body, "fixedRotation", &RigidBody::setFixedRotation);
    setter(body, "linearDamping", &RigidBody::setLinearDamping);
    setter(body, "angularDamping", &RigidBody::setAngularDamping);
    setter(body, "bullet", &RigidBody::setBullet);
    setter(body, "simulated", &RigidBody::setSimulated);

    auto box = colliderType<BoxCollider>(registry, "BoxCollider");
    setter(box, "size", &BoxCollider::setSize);
    auto circle = colliderType<CircleCollider>(registry, "CircleCollider");
    setter(circle, "radius", &CircleCollider::setRadius);
    auto polygon = colliderType<PolygonCollider>(registry, "PolygonCollider");
    setter(polygon, "points", &PolygonCollider::setPoints);
    auto edge = colliderType<EdgeCollider>(registry, "EdgeCollider");
    setter(edge, "points", &EdgeCollider::setPoints);
    setter(edge, "loop", &EdgeCollider::setLoop);

    registry.add<OneWayPlatform>("OneWayPlatform").field("surfaceArc", &OneWayPlatform::surfaceArc);
}

}  // namespace engine
